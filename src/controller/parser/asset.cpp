/*
 * Adds the Asset's own keys to what StandardResource reads. Both constructors and reload() fill
 * `content_` first and derive the three fields from it afterwards, so that order must stay. A
 * creator_type that cannot be matched throws out of the constructor, and the folder walk in
 * Container then lists the Asset as unreadable.
 */
#include "controller/parser/asset.hpp"

#include "core/errors.hpp"
#include "format/open_folder.hpp"

namespace dorv::controller {

using core::Json;

Asset::Asset(std::string id) : StandardResource(std::move(id)) { read_asset_fields(); }

Asset::Asset(std::string id, const format::OpenFolder& folder, bool has_notes_folder)
    : StandardResource(std::move(id), Unread{}) {
  read_resource(folder, Resource::asset, has_notes_folder);
  read_asset_fields();
}

void Asset::read_asset_fields() {
  auto value_of = [&](const char* key) {
    if (!content_.is_object()) return Json(nullptr);
    auto it = content_.find(key);
    return it == content_.end() ? Json(nullptr) : *it;
  };
  file = value_of("file");
  creator = value_of("creator");
  const Json stored = value_of("creator_type");
  if (stored.is_null() || stored == "") {
    creator_type = CreatorType::user;
  } else if (stored.is_string()) {
    creator_type = enum_by_value<CreatorType>(stored.get<std::string>());
  } else {
    // Only values that are neither null nor text get here: a stored 3 gives "3 is not a valid
    // CreatorType".
    throw core::ValueError(stored.dump() + " is not a valid CreatorType");
  }
}

void Asset::reload() {
  read_resource();
  read_asset_fields();
}

Json Asset::make_view() const {
  Json view = StandardResource::make_view();
  view["file"] = file;
  view["creator"] = creator;
  view["creator_type"] = enum_value(creator_type);
  return view;
}

}  // namespace dorv::controller
