#include "format/names.hpp"

namespace dorv::format {

std::string_view kind_name(Kind kind) { return kind == Kind::container ? "container" : "asset"; }

std::optional<Kind> kind_from_name(std::string_view name) {
  if (name == "container") return Kind::container;
  if (name == "asset") return Kind::asset;
  return std::nullopt;
}

const char* object_file_name(Kind kind) { return kind == Kind::container ? container_file_name : asset_file_name; }

}  // namespace dorv::format
