#pragma once
// Reading and writing object files.
#include <filesystem>
#include <string>

#include "core/json.hpp"

namespace dorv::store {

// The text of the folder's "_{kind}.json" for `properties`, refused before
// anything is written when the record could not be written faithfully or
// read back: not a map (TypeError), a NaN or infinite number or nesting
// deeper than core::max_json_depth (ValueError naming the key), content that
// loading refuses (check_object_content), text that is not UTF-8.
std::string object_file_text(const std::filesystem::path& folder, const std::string& kind,
                             const core::Json& properties);

// Writes a text made by object_file_text as the folder's "_{kind}.json", atomically.
void write_object_text(const std::filesystem::path& folder, const std::string& kind, const std::string& text);

// Both of the above.
void write_object_file(const std::filesystem::path& folder, const std::string& kind, const core::Json& properties);

// The object file's content, which must be a JSON map (TypeError naming the file).
core::Json read_object_file(const std::filesystem::path& file);

}  // namespace dorv::store
