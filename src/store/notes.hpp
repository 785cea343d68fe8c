#pragma once
// Notes: every file directly inside a resource's `_notes` folder.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace dorv::store {

// Note maps {title, created, content} of the files in `notes_folder`, in
// listing order. Entries that are not files (folders, dangling links) are skipped.
core::Json read_notes(const std::filesystem::path& notes_folder);

// Local date-time text "2021-03-04 15:06:07", with ".123456" only when the
// microseconds are not zero.
std::string note_time_text(std::chrono::system_clock::time_point time);

// The text of a file's bytes: valid UTF-8 with CRLF and CR read as LF, or
// nothing when the bytes are not valid UTF-8.
std::optional<std::string> decode_note_text(std::string_view bytes);

}  // namespace dorv::store
