#include "store/object_file.hpp"

#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "store/folder_listing.hpp"
#include "store/local.hpp"

namespace dorv::store {
namespace fs = std::filesystem;

std::string get_object_file(const std::string& folder) { return list_folder(folder).object_file(); }

Json load_object_file(const std::string& folder) {
  return read_object_file(fs::path(folder) / get_object_file(folder));
}

std::string get_kind(const std::string& folder) {
  const std::string name = get_object_file(folder);
  // "_container.json" -> "container"
  return name.substr(1, name.size() - 1 - std::string(".json").size());
}

Json read_object_file(const fs::path& file) {
  Json content = core::read_json_file(file);
  if (!content.is_object()) throw core::TypeError("The object file " + file.string() + " must hold a JSON map");
  return content;
}

void write_object_file(const fs::path& folder, const std::string& kind, const Json& properties) {
  if (!properties.is_object()) {
    throw core::TypeError("Properties of " + folder.string() + " must be a map, not " + python_repr(properties));
  }
  core::write_file_atomic(folder / ("_" + kind + ".json"), core::dump_project_json(properties));
}

}  // namespace dorv::store
