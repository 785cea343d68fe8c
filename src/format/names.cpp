/*
 * Maps the two resource kinds to and from their texts and file names, and tells which folder names
 * cannot be used for a resource. The refusal text builds on the reserved names and adds the rule
 * about a leading dot.
 */
#include "format/names.hpp"

namespace dorv::format {

std::string_view kind_name(Kind kind) { return kind == Kind::container ? "container" : "asset"; }

std::optional<Kind> kind_from_name(std::string_view name) {
  if (name == "container") return Kind::container;
  if (name == "asset") return Kind::asset;
  return std::nullopt;
}

const char* object_file_name(Kind kind) { return kind == Kind::container ? container_file_name : asset_file_name; }

bool is_reserved_name(std::string_view name) {
  for (std::string_view reserved :
       {container_file_name, asset_file_name, scripts_file_name, notes_folder_name, state_folder_name}) {
    if (name == reserved) return true;
  }
  return false;
}

std::string refused_folder_name(std::string_view name) {
  // Tested before the dot rule, so `.dorv`, which meets both, is reported as reserved.
  if (is_reserved_name(name)) {
    return "the name " + std::string(name) + " is reserved for the project's own files";
  }
  if (!name.empty() && name[0] == '.') {
    return "a folder whose name begins with '.' (" + std::string(name) + ") is never loaded as part of the project";
  }
  return {};
}

}  // namespace dorv::format
