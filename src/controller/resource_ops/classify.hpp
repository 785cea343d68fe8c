#pragma once
// What a path is inside a project, and where its resource file lies.
#include <optional>
#include <string>

#include "controller/enums.hpp"

namespace dorv::controller {

// "_container.json", "_asset.json", "_scripts.json", "_notes", ...
std::string resource_file_id(Resource kind);

std::optional<Resource> type_of_resource_file(const std::string& path);

// The kind of a path: a file inside a "_notes" folder is a `note`, a
// "_notes" folder `notes`, a folder holding one resource file `container` or
// `asset`; none gives absent. Two kinds: DorvError "More than one resource
// type found.".
std::optional<Resource> resource_type(const std::string& path);

// True for a folder that is no resource yet; otherwise DorvError "{path} is
// not a directory." or "{path} is already a {Kind}".
bool is_available_resource_path(const std::string& path);

// The id of the resource a path stands for: the folder of a resource file
// (a Container's "_notes" and "_scripts.json" included), the path itself for
// any other resource; DorvError "Path is not a resource." otherwise.
std::string resource_id(const std::string& path);

std::optional<std::string> resource_file_path(const std::string& path);

// The file of the given kind for a folder; a path that already names a
// resource file of another kind raises core::ValueError "Path already
// resource of different type.".
std::string path_of_resource(const std::string& path, Resource kind);

// data.csv gives data, run.tar.gz gives run.tar, .env stays .env.
std::string default_name_from_file(const std::string& file);

}  // namespace dorv::controller
