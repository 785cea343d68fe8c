/*
 * Lays a form's values over the stored file and hands the result to save_resource. The stored file
 * is read afresh at each save, so keys the form never showed survive, and a rename is passed on
 * only after the naming field was compared with its value at filling time.
 */
#include "controller/resource_ops/form_save.hpp"

#include "controller/resource_ops/classify.hpp"
#include "controller/resource_ops/reading.hpp"
#include "controller/text.hpp"
#include "core/errors.hpp"

namespace dorv::controller {

using core::Json;

Json with_stored_keys(const Json& stored, const Json& form) {
  Json out = stored.is_object() ? stored : Json::object();
  if (!form.is_object()) return out;
  for (const auto& [key, value] : form.items()) out[key] = value;
  return out;
}

bool naming_field_changed(const RenameChoice& rename, const Json& form, const Json& filled) {
  if (!rename.field()) return false;
  const std::string property = rename.property();
  auto text = [&](const Json& object) -> std::optional<std::string> {
    // A missing or non-text field yields no value, so absent on both sides counts as unchanged,
    // while absent against "" counts as a change.
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(property);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return trim(it->get<std::string>());
  };
  return text(form) != text(filled);
}

std::optional<std::string> save_form(const std::string& id, Resource kind, const Json& form, const Json& filled,
                                     SaveOptions options) {
  if (kind != Resource::container && kind != Resource::asset) throw core::ValueError("Invalid resource type.");
  const Json stored = load_resource(id);
  if (!stored.is_object()) throw core::TypeError(path_of_resource(id, kind) + " does not hold a JSON object");
  if (!naming_field_changed(options.rename_folder, form, filled)) options.rename_folder = false;
  // with_stored_keys has already put the keys in stored order, which another order setting could
  // rearrange.
  options.order = KeyOrder::as_given;
  return save_resource(id, with_stored_keys(stored, form), kind, options);
}

}  // namespace dorv::controller
