/*
 * Ties each resource kind to a fixed file name and finds out which kind a path or folder stands
 * for. kind_of_file_name judges the text of a path alone, while folder_resource_kind looks at the
 * disk; folder_resource_file tries the first and falls back on the second. Both directions of the
 * name mapping rest on resource_file_name, so a changed name takes effect in both.
 */
#include "controller/resource_files.hpp"

#include <filesystem>
#include <system_error>

#include "controller/dorv_error.hpp"
#include "controller/paths.hpp"
#include "core/paths.hpp"
#include "format/names.hpp"
#include "format/probe.hpp"

namespace dorv::controller {

std::string resource_file_name(Resource kind) {
  switch (kind) {
    case Resource::container: return format::container_file_name;
    case Resource::asset: return format::asset_file_name;
    case Resource::script: return format::scripts_file_name;
    case Resource::notes: return format::notes_folder_name;
    default: {
      std::string name = "_";  // appended: GCC 12 misreads a + chain as overlapping copies
      name += enum_value(kind);
      name += ".json";
      return name;
    }
  }
}

std::optional<Resource> kind_of_file_name(const std::string& path) {
  const std::string name = file_name(path);
  for (Resource kind : enum_members<Resource>()) {
    if (resource_file_name(kind) == name) return kind;
  }
  return std::nullopt;
}

std::optional<Resource> folder_resource_kind(const std::string& path) {
  const std::filesystem::path folder = core::path_from_utf8(path);
  std::error_code error;
  const format::ObjectFiles found = format::probe_object_files(folder, format::ObjectFileTest::regular_file, error);
  // A failed probe is raised, not read as a folder without a resource. The joined container name
  // only gives the error a path.
  if (error) throw std::filesystem::filesystem_error("status", folder / format::container_file_name, error);
  switch (found.kind()) {
    case format::FolderKind::both: throw DorvError("More than one resource type found.");
    case format::FolderKind::container: return Resource::container;
    case format::FolderKind::asset: return Resource::asset;
    case format::FolderKind::none: break;
  }
  return std::nullopt;
}

std::optional<std::string> folder_resource_file(const std::string& path) {
  // The name alone decides: a path ending in _asset.json comes back unchanged even when no such
  // file exists.
  if (kind_of_file_name(path)) return path;
  const auto kind = folder_resource_kind(path);
  if (!kind) return std::nullopt;
  return core::utf8_from_path(core::path_from_utf8(path) / resource_file_name(*kind));
}

}  // namespace dorv::controller
