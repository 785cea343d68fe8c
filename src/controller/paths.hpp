#pragma once
// Stored paths are the folder format's (format/stored_paths.hpp); the
// controller's operations use the desktop's rules under these names.
#include "format/stored_paths.hpp"

namespace dorv::controller {

using format::absolute_file_path;
using format::convert_path_to_type;
using format::file_name;
using format::is_absolute_path;
using format::join_path;
using format::normalize_path;
using format::parent_path;
using format::path_type;
using format::PathError;
using format::relative_path;

}  // namespace dorv::controller
