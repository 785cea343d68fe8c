/*
 * Offers the file-name helpers, the folder-kind checks and the tree read as static functions that
 * keep no state between calls. Functions about a single path let errors through, while
 * parse_as_project turns them into an unreadable root.
 */
#include "controller/parser/dorv_parser.hpp"

#include <filesystem>

#include "controller/dorv_error.hpp"
#include "controller/json_file.hpp"
#include "controller/resource_files.hpp"
#include "core/paths.hpp"
#include "format/names.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;

std::string DorvParser::resource_file(Resource kind) { return resource_file_name(kind); }

std::optional<Resource> DorvParser::type_of_resource_file(const std::string& path) { return kind_of_file_name(path); }

std::optional<Resource> DorvParser::object_type(const std::string& path) { return folder_resource_kind(path); }

std::optional<std::string> DorvParser::resource_file_path(const std::string& path) {
  return folder_resource_file(path);
}

std::string DorvParser::container_scripts_path(const std::string& path) {
  // A folder without any resource file gives an empty optional, which also differs from
  // `container` and is refused.
  if (object_type(path) != Resource::container) throw DorvError(path + " is not a Container.");
  return core::utf8_from_path(core::path_from_utf8(path) / format::scripts_file_name);
}

core::Json DorvParser::parse_resource_file(const std::string& path) {
  return parse_json_file(path, /*prefix_read_errors=*/true);
}

std::shared_ptr<Container> DorvParser::parse_as_project(const std::string& path) {
  try {
    // Checked inside the try, so a root holding both resource files becomes an unreadable
    // Container. Checking before construction makes other folders give null where the constructor
    // would throw.
    if (object_type(path) != Resource::container) return nullptr;
    return std::make_shared<Container>(path, true);
  } catch (const std::exception& error) {
    return Container::unreadable(path, read_failure(path, error));
  }
}

}  // namespace dorv::controller
