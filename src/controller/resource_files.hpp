#pragma once
// File names of the resource kinds, shared by the parser and the resource
// operations.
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

}  // namespace dorv::controller
