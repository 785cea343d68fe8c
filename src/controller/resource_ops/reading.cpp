/*
 * Finds the file that belongs to a resource path and parses it as JSON; the shape of the content
 * is left to the callers to check, and load_scripts goes straight to the folder's scripts file
 * without asking what the path is.
 */
#include "controller/resource_ops/reading.hpp"

#include "controller/dorv_error.hpp"
#include "controller/json_file.hpp"
#include "controller/paths.hpp"
#include "controller/resource_files.hpp"
#include "controller/resource_ops/classify.hpp"

namespace dorv::controller {

core::Json parse_resource_file(const std::string& path) {
  return parse_json_file(absolute_file_path(path), /*prefix_read_errors=*/false);
}

core::Json load_resource(const std::string& path) {
  auto file = resource_file_path(path);
  if (!file) throw DorvError("Path is not a resource.");
  return parse_resource_file(*file);
}

core::Json load_scripts(const std::string& path) {
  return parse_resource_file(join_path(path, resource_file_name(Resource::script)));
}

}  // namespace dorv::controller
