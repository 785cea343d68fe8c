/*
 * Turns the typed values of the forms into JSON. The overloads for whole forms share
 * rename_json(), so the rename choice has the same shape in both.
 */
#include "desktop/lib/form_values.hpp"

#include <string>

namespace dorv::desktop {

core::Json rename_json(const controller::RenameChoice& choice) {
  // No field means no renaming, which is written as the JSON boolean false rather than null.
  if (!choice.field()) return false;
  return std::string(controller::enum_name(*choice.field()));
}

core::Json to_json(const PropertiesValue& value) {
  core::Json out = core::Json::object();
  out["properties"] = value.properties;
  out["rename_folder"] = rename_json(value.rename_folder);
  return out;
}

core::Json to_json(const AssetFileValue& value) {
  // The move choice is written by member name but the path type by its value text, so the two
  // conversions are not interchangeable.
  return core::Json{{"move_file", std::string(controller::enum_name(value.move_file))},
                    {"path_type", std::string(controller::enum_value(value.path_type))},
                    {"file", value.file ? core::Json(value.file->toStdString()) : core::Json(nullptr)}};
}

core::Json to_json(const AssetValue& value) {
  core::Json out = core::Json::object();
  out["properties"] = value.properties;
  out["rename_folder"] = rename_json(value.rename_folder);
  out["move_file"] = std::string(controller::enum_name(value.move_file));
  out["path_type"] = std::string(controller::enum_value(value.path_type));
  return out;
}

}  // namespace dorv::desktop
