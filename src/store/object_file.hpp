#pragma once
// Reading and writing object files.
#include <filesystem>
#include <string>

#include "core/json.hpp"

namespace dorv::store {

// Writes `properties` (a JSON map) as the folder's "_{kind}.json", atomically.
void write_object_file(const std::filesystem::path& folder, const std::string& kind, const core::Json& properties);

// The object file's content, which must be a JSON map (TypeError naming the file).
core::Json read_object_file(const std::filesystem::path& file);

}  // namespace dorv::store
