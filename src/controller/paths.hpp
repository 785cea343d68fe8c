#pragma once
// The three forms of stored paths (absolute, relative to the owning folder,
// "root:/..." relative to the project root) and the conversions between them.
// Platform rules take the platform, so every platform's rule is testable
// anywhere. An empty parent or root means none was given.
#include <string>

#include <stdexcept>

#include "controller/enums.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"

namespace dorv::controller {

// A path that cannot be converted without the parent or root it lacks.
class PathError : public core::ErrorOn<std::runtime_error> {
 public:
  explicit PathError(const std::string& message) : ErrorOn("RuntimeError", message) {}
};

PathType path_type(const std::string& path, core::Os os = core::host_os());

// Raises PathError (a std::runtime_error) "Path calculation requires parent path." /
// "Path calculation requires root path." when the form needs what is missing.
std::string absolute_file_path(const std::string& path, const std::string& parent = "",
                               const std::string& root = "", core::Os os = core::host_os());

std::string convert_path_to_type(const std::string& path, PathType kind, const std::string& parent = "",
                                 const std::string& root = "", core::Os os = core::host_os());

// Lexical normalisation that keeps the "root:" prefix.
std::string normalize_path(const std::string& path, core::Os os = core::host_os());

// Building blocks, also used by the resource operations.
bool is_absolute_path(const std::string& path, core::Os os = core::host_os());
std::string join_path(const std::string& parent, const std::string& child, core::Os os = core::host_os());
// The path of `file` from `start` (both absolute), with ".." where needed; "."
// for the same path. Windows paths on different drives raise core::ValueError.
std::string relative_path(const std::string& file, const std::string& start, core::Os os = core::host_os());
// The last component (after the last separator).
std::string file_name(const std::string& path, core::Os os = core::host_os());
// Everything before the last component, without trailing separators.
std::string parent_path(const std::string& path, core::Os os = core::host_os());

}  // namespace dorv::controller
