/*
 * Checks parsed content step by step and throws at the first mismatch. The map check comes first
 * because the later steps look up keys, and a kind other than Asset returns before "file" is
 * looked at.
 */
#include "store/object_content.hpp"

#include "core/errors.hpp"
#include "core/paths.hpp"
#include "store/filter.hpp"

namespace dorv::store {

void check_object_content(const core::Json& content, format::Kind kind, const std::filesystem::path& file) {
  if (!content.is_object()) {
    throw core::TypeError("The object file " + core::utf8_from_path(file) + " must hold a JSON map");
  }
  // An absent "metadata" passes, but an explicit null is refused.
  auto metadata = content.find("metadata");
  if (metadata != content.end() && !metadata->is_object()) {
    throw core::TypeError("The metadata of " + core::utf8_from_path(file) + " must be a map");
  }
  if (kind != format::Kind::asset) return;
  auto data_file = content.find("file");
  if (data_file != content.end() && !data_file->is_null() && !data_file->is_string()) {
    throw core::TypeError("The file of the Asset in " + core::utf8_from_path(file.parent_path()) +
                          " must be a text, not " + python_repr(*data_file));
  }
}

}  // namespace dorv::store
