#pragma once
// JSON values of the whole system: key order of objects is kept everywhere.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace dorv::core {

using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects accepted from any outside source
// (project files, Python values): deeper values would overflow the stack of
// the recursive copies, comparisons and writers.
inline constexpr int max_json_depth = 512;

// The layout of every project file: indent 4, ASCII only, no final line break.
std::string dump_project_json(const Json& value);

// Parses text; a syntax error names `source` after the reader's own message
// (the reader's byte position stays in its message).
Json parse_json(const std::string& text, const std::string& source);

// Reads and parses a whole file; errors name the file.
Json read_json_file(const std::filesystem::path& path);

// Largest project file read (object files, `_scripts.json`, notes).
inline constexpr std::uintmax_t max_project_file_size = std::uintmax_t(64) << 20;

// Reads a whole regular file as bytes; throws std::system_error naming the
// file when it cannot be read, DorvError naming it when it is not a regular
// file (a device, a pipe, a folder) or larger than max_project_file_size.
std::string read_file(const std::filesystem::path& path);

// Shortest decimal text that reads back as the same double (like Python's repr).
std::string shortest_double(double value);

}  // namespace dorv::core
