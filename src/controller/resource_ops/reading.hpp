#pragma once
// Reading resource files. JSON errors name the file: "[{path}] {message}";
// read errors (a missing file among them) pass on unchanged.
#include <string>

#include "core/json.hpp"

namespace dorv::controller {

// Only absolute paths: another form raises the path-calculation error.
core::Json parse_resource_file(const std::string& path);

// The resource file of a resource given by its folder or its file; DorvError
// "Path is not a resource." for anything else.
core::Json load_resource(const std::string& path);

// The folder's "_scripts.json"; a missing file is a not-found std::system_error.
core::Json load_scripts(const std::string& path);

}  // namespace dorv::controller
