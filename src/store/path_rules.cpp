// An Asset's `file` as the loader gives it to scripts.
#include "core/errors.hpp"
#include "format/stored_paths.hpp"
#include "store/local.hpp"

namespace dorv::store {

Json resolve_asset_file(const Json& file, const std::string& folder, const std::string& project_root, core::Os os) {
  if (file.is_null() || (file.is_string() && file.get_ref<const std::string&>().empty())) return nullptr;
  if (!file.is_string()) {
    throw core::TypeError("The file of the Asset in " + folder + " must be a text, not " + python_repr(file));
  }
  return core::long_path(format::resolve_stored_path(file.get<std::string>(), folder, project_root, os), os);
}

}  // namespace dorv::store
