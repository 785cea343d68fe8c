#pragma once
// Reads a project folder into the desktop's tree of plain objects. Only reads.
#include <memory>
#include <optional>
#include <string>

#include "controller/enums.hpp"
#include "controller/parser/asset.hpp"
#include "controller/parser/container.hpp"
#include "controller/parser/note.hpp"
#include "core/json.hpp"

namespace dorv::controller {

struct DorvParser {
  // "_container.json", "_asset.json", "_scripts.json", "_notes", ...
  static std::string resource_file(Resource kind);
  static std::optional<Resource> type_of_resource_file(const std::string& path);
  // `container` or `asset` from the resource file directly inside the
  // folder; absent for none or for a file; both: DorvError "More than one
  // resource type found.".
  static std::optional<Resource> object_type(const std::string& path);
  static std::optional<std::string> resource_file_path(const std::string& path);
  // The folder's "_scripts.json", existing or not; DorvError "{path} is not
  // a Container." for any other folder.
  static std::string container_scripts_path(const std::string& path);
  static core::Json parse_resource_file(const std::string& path);
  // The Container with its whole subtree; null for anything but a Container
  // folder. Shared, like every Container of the tree. A root that cannot be
  // read (or holds both resource files) gives an unreadable Container;
  // unreadable resources below are kept as Container explains.
  static std::shared_ptr<Container> parse_as_project(const std::string& path);
};

}  // namespace dorv::controller
