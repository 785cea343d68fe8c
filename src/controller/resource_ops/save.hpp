#pragma once
// Saving properties of any resource kind.
#include <optional>
#include <string>

#include "controller/enums.hpp"
#include "controller/resource_ops/choices.hpp"
#include "controller/resource_ops/create.hpp"
#include "core/json.hpp"

namespace dorv::controller {

// What save_resource and update_resource pass on to to_container
// (rename_folder) and to_asset (all four).
struct SaveOptions {
  RenameChoice rename_folder = false;
  MoveChoice move_file = MoveAssetFile::move;
  PathType path_type = PathType::relative;
  std::string root;
  KeyOrder order = KeyOrder::defaults_first;
  // save_form only: a rename also rewrites the stored paths that lead into
  // the folder, in the same operation (rename_folder_updating_paths).
  bool update_stored_paths = false;
};

// Dispatches on the kind: the new path for a Container or Asset; absent for
// scripts (the properties are then a list of associations) and notes (the
// properties' `content`). Other kinds: core::ValueError "Invalid resource type.".
std::optional<std::string> save_resource(const std::string& id, const core::Json& properties, Resource kind,
                                         const SaveOptions& options = {});

// Lays the cleaned update over the stored properties and saves the result.
std::optional<std::string> update_resource(const std::string& path, const core::Json& update = core::Json::object(),
                                           const SaveOptions& options = {});

// Replaces the whole note file with the text.
void save_note(const std::string& file, const std::string& content);

}  // namespace dorv::controller
