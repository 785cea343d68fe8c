#pragma once
// The store's checks before an object file is written; the reading and the
// writing themselves are the format's (format/object_file.hpp).
#include <filesystem>
#include <string>

#include "core/json.hpp"
#include "format/names.hpp"

namespace dorv::store {

// The text of the folder's "_{kind}.json" for `properties`, refused before
// anything is written when the record could not be written faithfully or
// read back: not a map (TypeError), a NaN or infinite number or nesting
// deeper than core::max_json_depth (ValueError naming the key), content that
// loading refuses (check_object_content), text that is not UTF-8.
std::string object_file_text(const std::filesystem::path& folder, format::Kind kind, const core::Json& properties);

// object_file_text written as the folder's "_{kind}.json", atomically.
void write_object_file(const std::filesystem::path& folder, format::Kind kind, const core::Json& properties);

}  // namespace dorv::store
