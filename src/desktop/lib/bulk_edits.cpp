/*
 * Applies one bulk form to many resources by turning it into a small map of edits and saving that
 * over each resource in turn. The apply functions save each resource by itself and pass failures
 * to the reporter, so the resources before a failed one stay saved and the later ones are still
 * tried. The common functions read what the selection shares and give nothing when a resource
 * could not be loaded. The two functions that foresee a properties save derive their edits with
 * the same helper as the save itself and write nothing, so the three must keep to the same rules.
 */
#include "desktop/lib/bulk_edits.hpp"

#include <algorithm>
#include <string>

#include "controller/common_fields.hpp"
#include "controller/enum_table.hpp"
#include "controller/paths.hpp"
#include "controller/resource_ops.hpp"
#include "core/errors.hpp"
#include "desktop/lib/message.hpp"

namespace dorv::desktop {

using controller::Resource;
using core::Json;

namespace {

QString saving_text(const QString& id, const QString& root) {
  return QStringLiteral("An error occurred when saving %1.").arg(path_from_root(id, root));
}

// Runs one resource's save; a failure is that resource's message only.
template <class F>
void guarded_save(const QString& id, const QString& root, const Reporter& report, F&& save) {
  try {
    save();
  } catch (const std::exception& error) {
    report(Message::error(saving_text(id, root), error));
  }
}

// Empty when the mode is missing or not a string, which the callers then refuse like an unknown
// mode.
std::string mode_of(const Json& value) {
  const Json mode = value.value("edit_mode", Json());
  return mode.is_string() ? mode.get<std::string>() : std::string();
}

// A missing part comes back as null, which list_or_empty and map_or_empty turn into an empty list
// or map, so callers need no check of their own.
Json part(const Json& value, const char* key) {
  const Json properties = value.value("properties", Json::object());
  return properties.is_object() ? properties.value(key, Json()) : Json();
}

Json list_or_empty(const Json& list) { return list.is_array() ? list : Json::array(); }
Json map_or_empty(const Json& map) { return map.is_object() ? map : Json::object(); }

// Saves the edited keys over the resource's stored file as its own kind, as
// a single save does (save_form): every other key stays, and the folder is
// renamed only when the edit changes its naming field. An Asset's data file
// stays where it is and keeps the form it is stored in.
void save_as_own_kind(const QString& id, const Json& edits, const Json& loaded, const QString& root,
                      controller::RenameChoice rename = false, bool update_stored_paths = false) {
  const std::string path = id.toStdString();
  const auto kind = controller::resource_type(path);
  if (kind != Resource::container && kind != Resource::asset) throw core::DorvError("Path is not a resource.");
  controller::SaveOptions options;
  options.rename_folder = rename;
  options.update_stored_paths = update_stored_paths;
  options.root = root.toStdString();
  options.move_file = controller::MoveAssetFile::false_;
  // Looks at the file as it will be after the edit: the edited path when the edits hold one, else
  // the stored path.
  const Json file = controller::with_stored_keys(loaded, edits).value("file", Json());
  // Without a file path there is no form to keep, and path_type stays at the default of
  // SaveOptions.
  if (file.is_string() && !file.get<std::string>().empty()) {
    options.path_type = controller::path_type(file.get<std::string>());
  }
  controller::save_form(path, *kind, edits, loaded, options);
}

// The non-null properties of the bulk value, and the rename they ask for.
std::pair<Json, controller::RenameChoice> bulk_edits(const PropertiesValue& value) {
  Json edits = Json::object();
  const Json properties = map_or_empty(value.properties);
  for (const auto& [key, entry] : properties.items()) {
    if (!entry.is_null()) edits[key] = entry;
  }
  // With a null name and the description "x", the edits hold the description alone, and rename is
  // false even when the form asked for one. Without this, folders could be renamed by an edit that
  // does not touch the name.
  const controller::RenameChoice rename =
      edits.contains("name") ? value.rename_folder : controller::RenameChoice(false);
  return {edits, rename};
}

}  // namespace

void apply_bulk_properties(const std::vector<QString>& ids, const PropertiesValue& value, const QString& root,
                           const Reporter& report, bool update_stored_paths) {
  const auto [edits, rename] = bulk_edits(value);
  for (const QString& id : ids) {
    auto loaded = load_resource(id, root, report);
    // The loader was handed the reporter, so this loop adds no message of its own.
    if (!loaded) continue;
    guarded_save(id, root, report, [&] {
      save_as_own_kind(id, edits, map_or_empty(*loaded), root, rename, update_stored_paths);
    });
  }
}

// Counts the resources a bulk save would alter, without saving. Ids that are neither Container nor
// Asset are not counted.
std::size_t bulk_properties_changing(const std::vector<QString>& ids, const PropertiesValue& value) {
  const auto [edits, rename] = bulk_edits(value);
  std::size_t changing = 0;
  for (const QString& id : ids) {
    try {
      const std::string path = id.toStdString();
      const auto kind = controller::resource_type(path);
      if (kind != Resource::container && kind != Resource::asset) continue;
      const Json loaded = map_or_empty(controller::load_resource(path));
      // Compares the stored map with the same map after the edits, so a value that is already
      // stored does not count. The folder's path is not part of that map, which is why a rename is
      // asked for separately.
      if (controller::with_stored_keys(loaded, edits) != loaded ||
          controller::form_rename_target(path, *kind, edits, loaded, rename))
        ++changing;
    } catch (const std::exception&) {
      // What cannot be read cannot be shown to stay the same, so it counts as changing.
      ++changing;
    }
  }
  return changing;
}

// Pairs each resource's present path with the path its folder would get, without renaming
// anything. Resources with no rename target are left out, as are unreadable ones, so positions in
// the result do not match those in ids.
std::vector<std::pair<std::string, std::string>> bulk_property_renames(const std::vector<QString>& ids,
                                                                       const PropertiesValue& value) {
  const auto [edits, rename] = bulk_edits(value);
  std::vector<std::pair<std::string, std::string>> out;
  for (const QString& id : ids) {
    try {
      const std::string path = id.toStdString();
      const auto kind = controller::resource_type(path);
      if (kind != Resource::container && kind != Resource::asset) continue;
      const Json loaded = controller::load_resource(path);
      if (auto target = controller::form_rename_target(path, *kind, edits, map_or_empty(loaded), rename))
        out.emplace_back(path, *target);
    } catch (const std::exception&) {
      // Not readable: its save says why.
    }
  }
  return out;
}

void apply_bulk_tags(const std::vector<QString>& ids, const Json& value, const QString& root, const Reporter& report) {
  const std::string mode = mode_of(value);
  for (const QString& id : ids) {
    auto loaded = load_resource(id, root, report);
    if (!loaded) continue;
    const Json properties = map_or_empty(*loaded);
    Json edit = Json::object();
    if (mode == "set") {
      // A set part that is missing or not a list empties the tags.
      edit["tags"] = list_or_empty(part(value, "set"));
    } else if (mode == "edit") {
      Json tags = list_or_empty(properties.value("tags", Json::array()));
      for (const Json& tag : list_or_empty(part(value, "add"))) tags.push_back(tag);
      const Json remove = list_or_empty(part(value, "remove"));
      Json kept = Json::array();
      // Removal runs over the stored and the added tags together, so it wins over adding: stored a
      // and b, with c added and a and c removed, leaves b. The order of the kept tags does not
      // change.
      for (const Json& tag : tags) {
        if (std::find(remove.begin(), remove.end(), tag) == remove.end()) kept.push_back(tag);
      }
      edit["tags"] = std::move(kept);
    } else {
      // Reported for each resource in turn, and nothing is saved.
      report({saving_text(id, root), MessageType::error, QStringLiteral("Invalid EditModes."), std::nullopt});
      continue;
    }
    guarded_save(id, root, report, [&] { save_as_own_kind(id, edit, properties, root); });
  }
}

std::optional<Json> common_metadata(const std::vector<QString>& ids, const QString& root, const Reporter& report) {
  std::vector<Json> maps;
  bool all_read = true;
  for (const QString& id : ids) {
    auto loaded = load_resource(id, root, report);
    if (!loaded) {
      // The loop goes on after a failure so that the other resources are still tried and can
      // report their own trouble.
      all_read = false;
      continue;
    }
    // A resource without metadata takes part as an empty map. Skipping it would let fields pass as
    // common that it does not have.
    maps.push_back(map_or_empty(loaded->is_object() ? loaded->value("metadata", Json::object()) : Json()));
  }
  // Fields common to only the readable resources would say too much about the selection, so there
  // is no answer at all.
  if (!all_read) return std::nullopt;
  return controller::common_fields(maps);
}

void apply_bulk_metadata(const std::vector<QString>& ids, const Json& value, const QString& root,
                         const Reporter& report) {
  const std::string mode = mode_of(value);
  for (const QString& id : ids) {
    auto loaded = load_resource(id, root, report);
    if (!loaded) continue;
    const Json properties = map_or_empty(*loaded);
    Json edit = Json::object();
    if (mode == "set") {
      edit["metadata"] = map_or_empty(part(value, "set"));
    } else if (mode == "edit") {
      Json metadata = map_or_empty(properties.value("metadata", Json::object()));
      const Json add = map_or_empty(part(value, "add"));
      // An added key replaces the stored value of the same name: stored a=1 and b=2, with b=3 and
      // c=4 added and a removed, ends as b=3 and c=4.
      for (const auto& [key, entry] : add.items()) metadata[key] = entry;
      for (const Json& name : list_or_empty(part(value, "remove"))) {
        // Other types are skipped because get would throw here, outside guarded_save, and end the
        // loop for the remaining resources.
        if (name.is_string()) metadata.erase(name.get<std::string>());
      }
      edit["metadata"] = std::move(metadata);
    } else {
      report(Message::error(saving_text(id, root)));
      continue;
    }
    guarded_save(id, root, report, [&] { save_as_own_kind(id, edit, properties, root); });
  }
}

std::optional<Json> common_scripts(const std::vector<QString>& ids, const QString& root, const Reporter& report) {
  std::vector<controller::AssociationList> lists;
  bool all_read = true;
  for (const QString& id : ids) {
    controller::AssociationList list;
    // Filled in before loading, so a Container without a scripts file still enters the comparison
    // with its own path and an empty list.
    list.folder = id.toStdString();
    try {
      auto loaded = load_scripts(id, root, report);
      if (!loaded) {
        all_read = false;
        continue;
      }
      list.associations = list_or_empty(*loaded);
    } catch (const std::exception& error) {
      // Only a file that is not found means an empty list; every other exception goes on to the
      // caller.
      if (!is_not_found(error)) throw;
      // No scripts file yet: no scripts in common with this Container.
    }
    lists.push_back(std::move(list));
  }
  if (!all_read) return std::nullopt;
  try {
    return controller::common_associations(lists, root.toStdString(), /*script_only=*/true);
  } catch (const std::exception& error) {
    report(Message::error(error_text(error), error));
    return std::nullopt;
  }
}

void apply_bulk_scripts(const std::vector<QString>& ids, const Json& value, const QString& root,
                        const Reporter& report) {
  const std::string mode = mode_of(value);
  const std::string root_path = root.toStdString();
  // Built once, since the same removals apply to each Container.
  std::vector<std::string> remove;
  for (const Json& script : list_or_empty(part(value, "remove"))) {
    // An empty row of the Remove list names no script.
    if (script.is_string() && !script.get<std::string>().empty()) remove.push_back(script.get<std::string>());
  }
  for (const QString& id : ids) {
    const QString failed =
        QStringLiteral("An error occurred when saving scripts for %1.").arg(path_from_root(id, root));
    // Tested inside the loop so that each Container gets its own message; nothing is written for
    // an unknown mode.
    if (mode != "set" && mode != "edit") {
      report(Message::error(failed));
      continue;
    }
    try {
      const std::string path = id.toStdString();
      if (mode == "set") {
        controller::set_scripts(path, list_or_empty(part(value, "set")), root_path);
      } else {
        // Adding comes first, so a script named in both lists ends up removed. When adding throws,
        // the removal for this Container is not tried.
        controller::add_scripts(path, list_or_empty(part(value, "add")), root_path);
        controller::remove_scripts(path, remove, root_path);
      }
    } catch (const std::exception& error) {
      report(Message::error(failed, error));
    }
  }
}

void apply_bulk_add_asset(const std::vector<QString>& ids, const AssetValue& value, const QString& root,
                          const Reporter& report) {
  Json properties = map_or_empty(value.properties);
  const Json file = properties.value("file", Json());
  // Checked once before the loop, so a missing file gives a single message however many Containers
  // are selected.
  if (!file.is_string() || file.get<std::string>().empty()) {
    // The command line refuses an Asset without a data file; so does the desktop.
    report(Message::error(QStringLiteral("No Asset added: choose its data file.")));
    return;
  }
  const Json name = properties.value("name", Json());
  // Settled before the loop, so every new Asset gets the same name; a name typed in the form is
  // kept.
  if (!name.is_string() || name.get<std::string>().empty())
    properties["name"] = controller::default_name_from_file(file.get<std::string>());
  for (const QString& id : ids) {
    guarded_save(id, root, report, [&] {
      // The data file must stay where it is: all the new Assets refer to the same file, and moving
      // it for the first would take it from the others.
      controller::add_asset(id.toStdString(), std::nullopt, properties, controller::MoveAssetFile::false_,
                            value.path_type, root.toStdString());
    });
  }
}

void apply_bulk_asset_file(const std::vector<QString>& ids, const AssetFileValue& value, const QString& root,
                           const Reporter& report) {
  controller::SaveOptions options;
  options.move_file = controller::MoveAssetFile::false_;
  options.path_type = value.path_type;
  options.root = root.toStdString();
  // An unset file becomes an explicit null instead of a missing key, so the update still says
  // something about the file.
  const Json update{{"file", value.file ? Json(value.file->toStdString()) : Json()}};
  for (const QString& id : ids) {
    // The update carries the file key alone, so no resource is loaded here first, unlike in the
    // other bulk edits of properties.
    guarded_save(id, root, report, [&] { controller::update_resource(id.toStdString(), update, options); });
  }
}

}  // namespace dorv::desktop
