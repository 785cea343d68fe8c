#include "controller/parser/dorv_parser.hpp"

#include <filesystem>

#include "controller/dorv_error.hpp"
#include "controller/json_file.hpp"
#include "controller/resource_files.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;

std::string DorvParser::resource_file(Resource kind) { return resource_file_name(kind); }

std::optional<Resource> DorvParser::type_of_resource_file(const std::string& path) { return kind_of_file_name(path); }

std::optional<Resource> DorvParser::object_type(const std::string& path) {
  const bool container = fs::is_regular_file(fs::path(path) / resource_file_name(Resource::container));
  const bool asset = fs::is_regular_file(fs::path(path) / resource_file_name(Resource::asset));
  if (container && asset) throw DorvError("More than one resource type found.");
  if (container) return Resource::container;
  if (asset) return Resource::asset;
  return std::nullopt;
}

std::optional<std::string> DorvParser::resource_file_path(const std::string& path) {
  if (type_of_resource_file(path)) return path;
  auto kind = object_type(path);
  if (!kind) return std::nullopt;
  return (fs::path(path) / resource_file_name(*kind)).string();
}

std::string DorvParser::container_scripts_path(const std::string& path) {
  if (object_type(path) != Resource::container) throw DorvError(path + " is not a Container.");
  return (fs::path(path) / resource_file_name(Resource::script)).string();
}

core::Json DorvParser::parse_resource_file(const std::string& path) {
  return parse_json_file(path, /*prefix_read_errors=*/true);
}

std::shared_ptr<Container> DorvParser::parse_as_project(const std::string& path) {
  if (object_type(path) != Resource::container) return nullptr;
  return std::make_shared<Container>(path, true);
}

}  // namespace dorv::controller
