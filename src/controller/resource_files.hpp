#pragma once
// File names of the resource kinds and the resource file a folder holds,
// shared by the parser and the resource operations.
#include <optional>
#include <string>

#include "controller/enums.hpp"

namespace dorv::controller {

// "_container.json", "_asset.json", "_scripts.json" (plural), "_notes"; the
// other kinds "_" + value + ".json" (never written).
std::string resource_file_name(Resource kind);

// The kind whose file name is the path's last component, kinds tried in
// declared order.
std::optional<Resource> kind_of_file_name(const std::string& path);

// `container` or `asset` from the resource file directly inside the folder
// (a regular file); absent for none or for a file; both: DorvError "More than
// one resource type found.".
std::optional<Resource> folder_resource_kind(const std::string& path);

// `path` when it names a resource file, else the resource file inside the
// folder `path`; absent when there is none.
std::optional<std::string> folder_resource_file(const std::string& path);

}  // namespace dorv::controller
