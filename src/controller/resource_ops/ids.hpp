#pragma once
// Paths for new resource folders.
#include <optional>
#include <string>

#include "core/json.hpp"
#include "core/paths.hpp"

namespace dorv::controller {

// Whether the platform's file system refuses `c` in a file or folder name
// (separators, NUL; on Windows also control and reserved characters).
bool refused_character(char c, core::Os os);

// A folder name from a resource name: trimmed, runs of white space made "_",
// and every character the platform's file system refuses in a name (path
// separators among them) made "_", so a name never nests folders or escapes
// the parent. "." and ".." become "_" and "__"; an empty name "_"; a name
// that starts with a dot, or is one of the project's own file names
// ("_notes", "_container.json", ...), gets a "_" in front, so the folder is
// never one the loaders skip or read as something else.
std::string folder_name(const std::string& name, core::Os os = core::host_os());

// The parent joined with the folder name of: `name`, else the properties'
// non-empty `name`, else a new random UUID. With `unique`, get_next_id of it.
std::string get_id(const std::string& parent, const std::optional<std::string>& name = std::nullopt,
                   const core::Json& properties = core::Json::object(), bool unique = true);

// The first of id, id-1, id-2, ... at which nothing exists.
std::string get_next_id(const std::string& id);

}  // namespace dorv::controller
