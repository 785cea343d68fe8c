#pragma once
// Notes: every file directly inside a resource's `_notes` folder.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace dorv::format {

// Which time a note's `created` is and how it is written. Scripts and the
// desktop have always shown different times, and both are kept:
enum class NoteTime {
  // Scripts: the file's last modification, rounded to the microsecond (as
  // Python's datetime.fromtimestamp rounds).
  scripts,
  // The desktop: the file's last status change (its creation on Windows),
  // cut to the microsecond.
  desktop,
};

// The note file's time under `rule`; an error of the file system names the file.
std::chrono::system_clock::time_point note_time(const std::filesystem::path& note, NoteTime rule);

// Local date-time text "2021-03-04 15:06:07", with ".123456" only when the
// microseconds (rounded or cut as `rule` says) are not zero.
std::string note_time_text(std::chrono::system_clock::time_point time, NoteTime rule);

// Note maps {title, created, content} of the files in `notes_folder`, in
// listing order, as scripts read them: the title without extension, the
// content decoded (null when not UTF-8, or when the file is larger than
// core::max_project_file_size). Entries that are not files (folders,
// dangling links) are skipped.
core::Json read_notes(const std::filesystem::path& notes_folder);

// The text of a file's bytes: valid UTF-8 with CRLF and CR read as LF, or
// nothing when the bytes are not valid UTF-8.
std::optional<std::string> decode_note_text(std::string_view bytes);

}  // namespace dorv::format
