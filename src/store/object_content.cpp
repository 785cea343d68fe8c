#include "store/object_content.hpp"

#include "core/errors.hpp"
#include "store/filter.hpp"

namespace dorv::store {

void check_object_content(const core::Json& content, const std::string& kind, const std::filesystem::path& file) {
  if (!content.is_object()) throw core::TypeError("The object file " + file.string() + " must hold a JSON map");
  auto metadata = content.find("metadata");
  if (metadata != content.end() && !metadata->is_object()) {
    throw core::TypeError("The metadata of " + file.string() + " must be a map");
  }
  if (kind != "asset") return;
  auto data_file = content.find("file");
  if (data_file != content.end() && !data_file->is_null() && !data_file->is_string()) {
    throw core::TypeError("The file of the Asset in " + file.parent_path().string() + " must be a text, not " +
                          python_repr(*data_file));
  }
}

}  // namespace dorv::store
