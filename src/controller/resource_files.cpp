#include "controller/resource_files.hpp"

#include "controller/paths.hpp"
#include "format/names.hpp"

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

}  // namespace dorv::controller
