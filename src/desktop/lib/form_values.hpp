#pragma once
// What the resource forms hold, typed: the choices stay enumeration members
// up to the operation that writes the resource; JSON is only what a form
// shows as its value.
#include <QString>
#include <optional>

#include "controller/enums.hpp"
#include "controller/resource_ops/choices.hpp"
#include "core/json.hpp"

namespace dorv::desktop {

// A properties form: what it sets and whether saving renames the folder.
struct PropertiesValue {
  core::Json properties = core::Json::object();
  controller::RenameChoice rename_folder = false;
};

// The data file part of an Asset form. A new form stores paths from the root.
struct AssetFileValue {
  controller::MoveAssetFile move_file = controller::MoveAssetFile::false_;
  controller::PathType path_type = controller::PathType::root;
  std::optional<QString> file;
};

// An Asset form: its properties (with `file`), the rename choice and how the
// data file is brought in.
struct AssetValue {
  core::Json properties = core::Json::object();
  controller::RenameChoice rename_folder = false;
  controller::MoveAssetFile move_file = controller::MoveAssetFile::false_;
  controller::PathType path_type = controller::PathType::root;
};

// The rename choice as a form shows it: false, or the member name of the
// field that names the folder ("name", "type").
core::Json rename_json(const controller::RenameChoice& choice);

// {"properties", "rename_folder"}.
core::Json to_json(const PropertiesValue& value);
// {"move_file": member name, "path_type": value text, "file": path or null}.
core::Json to_json(const AssetFileValue& value);
// {"properties", "rename_folder", "move_file", "path_type"}.
core::Json to_json(const AssetValue& value);

}  // namespace dorv::desktop
