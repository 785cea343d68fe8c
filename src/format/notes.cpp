/*
 * Turns the files of a notes folder into JSON maps and supplies the time and text rules for them.
 * read_notes passes each regular file through a bounded read, then decode_note_text, which checks
 * the bytes as UTF-8 before it touches line ends. The time goes through note_time and
 * note_time_text, which must be given the same rule, since one picks the timestamp and the other
 * its rounding.
 */
#include "format/notes.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "core/errors.hpp"
#include "core/file_read.hpp"
#include "core/local_time.hpp"
#include "core/paths.hpp"

namespace dorv::format {
namespace fs = std::filesystem;
using core::Json;

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size(), i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    // Bounds for the second byte only, narrowed below for four lead bytes. E0 80 80 is overlong
    // and fails because 80 is below A0; ED A0 80 would be the surrogate U+D800 and fails because
    // A0 is above 9F.
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) length = 2;
    else if (c == 0xE0) length = 3, low = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC) length = 3;
    else if (c == 0xED) length = 3, high = 0x9F;
    else if (c >= 0xEE && c <= 0xEF) length = 3;
    else if (c == 0xF0) length = 4, low = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) length = 4;
    else if (c == 0xF4) length = 4, high = 0x8F;
    else return false;
    // Refuses a sequence cut off by the end of the input, and keeps the reads below inside the
    // buffer.
    if (i + length > n) return false;
    if (s[i + 1] < low || s[i + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

std::chrono::system_clock::time_point modification_time(const fs::path& note) {
  // The file clock may have another epoch than the system clock, so the time is converted before
  // its precision is adapted.
  return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      std::chrono::file_clock::to_sys(fs::last_write_time(note)));
}

std::chrono::system_clock::time_point status_change_time(const fs::path& note) {
  using namespace std::chrono;
#ifdef _WIN32
  struct _stat64 st {};
  if (_wstat64(note.c_str(), &st) != 0) throw core::OsError(errno, core::utf8_from_path(note));
  // This field has whole seconds, so desktop times on Windows carry no fraction.
  return system_clock::from_time_t(st.st_ctime);
#else
  struct stat st {};
  if (::stat(note.c_str(), &st) != 0) throw core::OsError(errno, core::utf8_from_path(note));
#ifdef __APPLE__
  const auto& changed = st.st_ctimespec;
#else
  const auto& changed = st.st_ctim;
#endif
  return system_clock::time_point(
      duration_cast<system_clock::duration>(seconds(changed.tv_sec) + nanoseconds(changed.tv_nsec)));
#endif
}

}  // namespace

std::optional<std::string> decode_note_text(std::string_view bytes) {
  if (!is_valid_utf8(bytes)) return std::nullopt;
  if (bytes.find('\r') == std::string_view::npos) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      text += '\n';
      // Skips the LF of a CRLF pair so that it gives one line end: "a\r\nb\rc" becomes "a\nb\nc".
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += bytes[i];
    }
  }
  return text;
}

std::chrono::system_clock::time_point note_time(const fs::path& note, NoteTime rule) {
  return rule == NoteTime::scripts ? modification_time(note) : status_change_time(note);
}

std::string note_time_text(std::chrono::system_clock::time_point time, NoteTime rule) {
  // A fraction of .1234567 seconds is written .123457 for scripts and .123456 for the desktop.
  return core::local_time_text(
      time, core::DateTimeSeparator::space,
      rule == NoteTime::scripts ? core::SubSeconds::rounded_micros : core::SubSeconds::truncated_micros);
}

Json read_notes(const fs::path& notes_folder) {
  Json notes = Json::array();
  for (const fs::directory_entry& entry : fs::directory_iterator(notes_folder)) {
    std::error_code error;
    // Links are followed, so a link to a regular file counts as a note. An entry whose status
    // cannot be read is skipped, whereas a failure to get the modification time below throws and
    // ends the whole listing.
    if (!entry.is_regular_file(error)) continue;
    // A note too large to read is read like one that is not text: it does not
    // stop the load of the whole project (`dorv check` names it).
    const std::optional<std::string> bytes = core::read_file_unless_too_large(entry.path());
    std::optional<std::string> text = bytes ? decode_note_text(*bytes) : std::nullopt;
    Json note = Json::object();
    note["title"] = core::utf8_from_path(entry.path().stem());
    note["created"] = note_time_text(note_time(entry.path(), NoteTime::scripts), NoteTime::scripts);
    note["content"] = text ? Json(std::move(*text)) : Json(nullptr);
    notes.push_back(std::move(note));
  }
  return notes;
}

}  // namespace dorv::format
