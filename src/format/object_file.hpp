#pragma once
// Reading and writing the project's JSON files: object files and `_scripts.json`.
#include <filesystem>
#include <string>

#include "core/json.hpp"
#include "format/names.hpp"

namespace dorv::format {

// The folder's "_container.json" or "_asset.json".
std::filesystem::path object_file_path(const std::filesystem::path& folder, Kind kind);

// The object file's content, which must be a JSON map (TypeError naming the
// file). Read as every project file is: a regular file of bounded size,
// nesting refused past core::max_json_depth, errors naming the file.
core::Json read_object_file(const std::filesystem::path& file);

// Writes `text` as the folder's object file of that kind, atomically.
void write_object_text(const std::filesystem::path& folder, Kind kind, const std::string& text);

// Writes `value` in the layout of every project file, atomically.
void write_project_json(const std::filesystem::path& file, const core::Json& value);

}  // namespace dorv::format
