/*
 * Merges a form's values into a resource's stored JSON and saves the result, with the folder
 * renamed only when the naming field was edited. form_rename_target tells beforehand which folder
 * that would be, through the same merge and the same comparison as save_form. When stored paths
 * have to follow the rename, save_form writes the object file first and renames second, keeping
 * the old content at hand until the rename has gone through.
 */
#include "controller/resource_ops/form_save.hpp"

#include "controller/paths.hpp"
#include "controller/resource_ops/classify.hpp"
#include "controller/resource_ops/create.hpp"
#include "controller/resource_ops/reading.hpp"
#include "controller/resource_ops/rename.hpp"
#include "controller/text.hpp"
#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "core/json.hpp"
#include "core/paths.hpp"
#include "format/edit_lock.hpp"

namespace dorv::controller {

using core::Json;

// The merge is shallow: stored {a: 1, b: {x: 1}} with form {b: {y: 2}} gives {a: 1, b: {y: 2}}.
// Anything but an object counts as empty on either side.
Json with_stored_keys(const Json& stored, const Json& form) {
  Json out = stored.is_object() ? stored : Json::object();
  if (!form.is_object()) return out;
  for (const auto& [key, value] : form.items()) out[key] = value;
  return out;
}

bool naming_field_changed(const RenameChoice& rename, const Json& form, const Json& filled) {
  if (!rename.field()) return false;
  const std::string property = rename.property();
  // A missing or non-string value gives nullopt, which differs from an empty text: dropping the
  // field counts as a change, while " Site " against "Site" does not.
  auto text = [&](const Json& object) -> std::optional<std::string> {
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
  options.order = KeyOrder::as_given;
  const Json object = with_stored_keys(stored, form);
  if (!options.update_stored_paths || !options.rename_folder.field()) return save_resource(id, object, kind, options);

  const format::EditLock lock(core::path_from_utf8(id));
  const std::string target = renamed_folder_target(id, object, options.rename_folder.property());
  // Cleared so that save_resource writes in place at `id`, where the separate rename below expects
  // the folder.
  options.rename_folder = false;
  if (target == id) return save_resource(id, object, kind, options);
  const std::string file = path_of_resource(id, kind);
  // Read before the save overwrites it; the handler below writes exactly this content back.
  const std::string before = core::read_file(core::path_from_utf8(file));
  save_resource(id, object, kind, options);
  try {
    rename_folder_updating_paths(id, file_name(target));
  } catch (...) {
    try {
      core::write_file_atomic(core::path_from_utf8(file), before);
    } catch (const std::exception&) {
      // The rename's own error is the one to report.
    }
    throw;
  }
  return target;
}

std::optional<std::string> form_rename_target(const std::string& id, Resource kind, const Json& form,
                                              const Json& filled, const RenameChoice& rename) {
  if (kind != Resource::container && kind != Resource::asset) return std::nullopt;
  if (!naming_field_changed(rename, form, filled)) return std::nullopt;
  const std::string target =
      renamed_folder_target(id, with_stored_keys(filled, form), rename.property());
  if (target == id) return std::nullopt;
  return target;
}

}  // namespace dorv::controller
