/*
 * Fixes a note's path, title and time at construction but reads its text on demand, so later edits
 * show in content() and asdict() while the time stays.
 */
#include "controller/parser/note.hpp"

#include "controller/paths.hpp"
#include "core/paths.hpp"
#include "format/notes.hpp"

namespace dorv::controller {

Note::Note(std::string path)
    : id_(std::move(path)), title_(file_name(id_)),
      created_(format::note_time(core::path_from_utf8(id_), format::NoteTime::desktop)) {}

Note::Note(std::string path, std::chrono::system_clock::time_point created)
    : id_(std::move(path)), title_(file_name(id_)), created_(created) {}

std::string Note::created_text() const { return format::note_time_text(created_, format::NoteTime::desktop); }

std::string Note::content() const { return core::read_file(core::path_from_utf8(id_)); }

core::Json Note::asdict() const {
  return core::Json{{"title", title_}, {"created", created_text()}, {"content", content()}};
}

}  // namespace dorv::controller
