#include "controller/resource_ops/create.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "controller/dorv_error.hpp"
#include "controller/paths.hpp"
#include "controller/resource_ops/classify.hpp"
#include "controller/resource_ops/folder_rules.hpp"
#include "controller/resource_ops/ids.hpp"
#include "controller/resource_ops/move_file.hpp"
#include "controller/resource_ops/properties.hpp"
#include "controller/resource_ops/reading.hpp"
#include "controller/text.hpp"
#include "core/errors.hpp"
#include "core/local_time.hpp"
#include "core/paths.hpp"
#include "format/edit_lock.hpp"
#include "format/object_file.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;
using core::Json;

namespace {

std::string now_text() {
  return core::local_time_text(std::chrono::system_clock::now(), core::DateTimeSeparator::space,
                               core::SubSeconds::dropped);
}

Json object_or_empty(const Json& properties) {
  if (properties.is_null()) return Json::object();
  if (!properties.is_object()) throw core::TypeError("Resource properties must be a JSON object");
  return properties;
}

bool is_numbered_variant(const std::string& path, const std::string& candidate) {
  const std::string name = file_name(path);
  const std::string base = file_name(candidate) + "-";
  if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) return false;
  if (name[base.size()] == '0') return false;
  for (std::size_t i = base.size(); i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// The folder's name after the chosen property; returns the path it ends at.
std::string rename_after(const std::string& path, const Json& properties, const std::string& property) {
  const std::string target = renamed_folder_target(path, properties, property);
  if (target != path) fs::rename(core::path_from_utf8(path), core::path_from_utf8(target));
  return target;
}

bool inside(const std::string& file, const std::string& folder) {
  return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
         (file[folder.size()] == '/' || file[folder.size()] == '\\');
}

std::string rebased(const std::string& file, const std::string& from, const std::string& to) {
  return inside(file, from) ? to + file.substr(from.size()) : file;
}

// A new folder of its own for a resource: named as get_id names it, checked
// before it is made, and made only where nothing is (another process may have
// taken the name meanwhile: then the next free one).
std::string make_new_folder(const std::string& parent, const std::optional<std::string>& name, const Json& properties) {
  // The name asked for is checked, not the free variant of it ("_notes-1").
  refuse_unloadable_folder(get_id(parent, name, properties, /*unique=*/false));
  for (int attempt = 0;; ++attempt) {
    const std::string id = get_id(parent, name, properties);
    refuse_unloadable_folder(id);
    if (fs::create_directory(core::path_from_utf8(id))) return id;
    if (attempt > 100) throw DorvError("Could not make a new folder in " + parent + ".");
  }
}

// Removes a folder this operation made when the operation fails.
class NewFolder {
 public:
  explicit NewFolder(std::string id) : id_(std::move(id)) {}
  ~NewFolder() {
    std::error_code ignored;
    if (!kept_) fs::remove_all(core::path_from_utf8(id_), ignored);
  }
  NewFolder(const NewFolder&) = delete;
  NewFolder& operator=(const NewFolder&) = delete;
  const std::string& id() const { return id_; }
  const std::string& keep() {
    kept_ = true;
    return id_;
  }

 private:
  std::string id_;
  bool kept_ = false;
};

// What to_resource refuses, before a data file is brought into the folder.
void refuse_as_asset(const std::string& path) {
  std::error_code ignored;
  if (!fs::is_directory(core::path_from_utf8(path), ignored))
    throw DorvError("Only directories can be made resources.");
  auto current = resource_type(path);
  if (current && *current != Resource::asset) throw DorvError("Resource is already of a different kind.");
  if (!current) refuse_unloadable_folder(path);
}

// The given keys in their given order, each default they lack placed before
// the first given key that follows it among the defaults.
Json with_defaults(const Json& defaults, const Json& given) {
  Json out = Json::object();
  auto rank = [&](const std::string& key) {
    std::size_t i = 0;
    for (const auto& [name, value] : defaults.items()) {
      if (name == key) return i;
      ++i;
    }
    return defaults.size();
  };
  std::size_t placed = 0;  // defaults before this rank are placed
  auto place_defaults_before = [&](std::size_t limit) {
    std::size_t i = 0;
    for (const auto& [name, value] : defaults.items()) {
      if (i >= placed && i < limit && !given.contains(name)) out[name] = value;
      ++i;
    }
    placed = std::max(placed, limit);
  };
  for (const auto& [key, value] : given.items()) {
    place_defaults_before(rank(key));
    out[key] = value;
  }
  place_defaults_before(defaults.size());
  return out;
}

// A data file that is to be moved or copied must be there before anything
// changes: otherwise the Asset would be written (and its folder renamed)
// pointing at nothing.
void require_source(const std::string& source) {
  std::error_code ignored;
  if (!fs::exists(fs::symlink_status(core::path_from_utf8(source), ignored)))
    throw core::OsError(std::make_error_code(std::errc::no_such_file_or_directory), source);
}

std::optional<std::string> text_of(const Json& value) {
  if (value.is_string() && !value.get<std::string>().empty()) return value.get<std::string>();
  return std::nullopt;
}

}  // namespace

std::string renamed_folder_target(const std::string& path, const Json& properties, const std::string& property) {
  auto it = properties.is_object() ? properties.find(property) : properties.end();
  if (!properties.is_object() || it == properties.end() || !it->is_string() || trim(it->get<std::string>()).empty())
    return path;
  const std::string name = it->get<std::string>();
  const std::string parent = parent_path(path);
  const std::string candidate = get_id(parent, name, Json::object(), /*unique=*/false);
  if (candidate == path) return path;
  std::error_code ignored;
  const fs::path from = core::path_from_utf8(path);
  const bool candidate_taken = fs::exists(fs::symlink_status(core::path_from_utf8(candidate), ignored));
  // Only the letter case differs, on a file system that ignores it.
  if (candidate_taken && fs::equivalent(core::path_from_utf8(candidate), from, ignored)) return candidate;
  if (candidate_taken && is_numbered_variant(path, candidate)) return path;
  return get_id(parent, name, Json::object(), /*unique=*/true);
}

std::string to_resource(const std::string& path, Resource kind, const Json& given, RenameChoice rename_folder,
                        KeyOrder order) {
  const Json properties = object_or_empty(given);
  std::error_code ignored;
  if (!fs::is_directory(core::path_from_utf8(path), ignored))
    throw DorvError("Only directories can be made resources.");
  // Saving a resource again is a read-modify-write for its callers; making a
  // new one writes its file whole.
  std::optional<format::EditLock> lock;
  if (resource_type(path)) lock.emplace(core::path_from_utf8(path));
  auto current = resource_type(path);
  if (current && *current != kind) throw DorvError("Resource is already of a different kind.");
  if (!current) refuse_unloadable_folder(path);

  Json defaults = {
      {"created", now_text()},     {"name", ""}, {"type", ""}, {"description", ""}, {"tags", Json::array()},
      {"metadata", Json::object()}};
  if (kind == Resource::asset) defaults["file"] = "";
  Json object;
  if (order == KeyOrder::as_given) {
    object = with_defaults(defaults, properties);
  } else {
    object = defaults;
    for (const auto& [key, value] : properties.items()) object[key] = value;
  }
  object = sanitize_properties(object);

  const std::string file = path_of_resource(path, kind);
  bool rename = rename_folder.field().has_value();
  if (rename) {
    // Renaming applies to saving an existing resource; a bad file stops here,
    // before anything is written.
    try {
      parse_resource_file(file);
    } catch (const std::system_error& error) {
      if (error.code() != std::errc::no_such_file_or_directory) throw;
      rename = false;
    }
  }
  format::write_project_json(core::path_from_utf8(file), object);
  if (!rename) return path;
  return rename_after(path, properties, rename_folder.property());
}

std::string to_container(const std::string& path, const Json& properties, RenameChoice rename_folder, KeyOrder order) {
  return to_resource(path, Resource::container, properties, rename_folder, order);
}

std::string add_resource(const std::string& parent, Resource kind, const std::optional<std::string>& name,
                         const Json& properties) {
  NewFolder folder(make_new_folder(parent, name, object_or_empty(properties)));
  to_resource(folder.id(), kind, properties);
  return folder.keep();
}

std::string add_child(const std::string& parent, const std::optional<std::string>& name, const Json& properties) {
  return add_resource(parent, Resource::container, name, properties);
}

std::string to_asset(const std::string& path, const Json& given, MoveChoice move_file, PathType path_type,
                     const std::string& root, RenameChoice rename_folder, KeyOrder order) {
  Json properties = object_or_empty(given);
  if (!properties.contains("file")) throw core::KeyError("file");
  const MoveAssetFile move = move_file.member();
  const auto source = text_of(properties["file"]);

  if (source) refuse_project_file_as_data(*source);
  refuse_as_asset(path);

  std::optional<std::string> absolute_source;
  if (move != MoveAssetFile::false_) {
    if (source) {
      absolute_source = *calculate_asset_file_path(source, PathType::absolute, path, root);
      require_source(*absolute_source);
      refuse_replacing_other_file(*absolute_source, join_path(path, file_name(*absolute_source)), move);
      properties["file"] = file_name(*absolute_source);
    }
  } else {
    auto stored = calculate_asset_file_path(source, path_type, path, root);
    properties["file"] = stored ? Json(*stored) : Json(nullptr);
  }

  // The data file first, the Asset file last: an Asset is never recorded
  // before its data file is complete.
  std::optional<DataFilePlacement> placement;
  if (move != MoveAssetFile::false_ && absolute_source) {
    placement.emplace(*absolute_source, properties["file"].get<std::string>(), path, root, move);
  }
  const std::string id = to_resource(path, Resource::asset, properties, rename_folder, order);
  if (placement) placement->commit();

  if (id != path && move == MoveAssetFile::false_ && path_type != PathType::relative && source) {
    // A file recorded inside the folder by absolute or root path follows the
    // folder to its new name.
    const std::string stored = properties["file"].get<std::string>();
    if (path_type == PathType::absolute || !root.empty()) {
      const std::string absolute = convert_path_to_type(stored, PathType::absolute, id, root);
      if (inside(absolute, path)) {
        const format::EditLock lock(core::path_from_utf8(id));
        const std::string file = path_of_resource(id, Resource::asset);
        Json written = parse_resource_file(file);
        written["file"] = convert_path_to_type(rebased(absolute, path, id), path_type, id, root);
        format::write_project_json(core::path_from_utf8(file), written);
      }
    }
  }
  return id;
}

std::string add_asset(const std::string& parent, const std::optional<std::string>& name, const Json& given,
                      MoveChoice move_file, PathType path_type, const std::string& root) {
  Json properties = object_or_empty(given);
  if (!properties.contains("file")) throw core::KeyError("file");
  const MoveAssetFile move = move_file.member();
  const auto source = text_of(properties["file"]);
  if (source) refuse_project_file_as_data(*source);
  // One id for the folder, the recorded path and the move: a drawn UUID is
  // drawn once.
  NewFolder folder(make_new_folder(parent, name, properties));
  const std::string& id = folder.id();
  if (move != MoveAssetFile::false_) {
    if (source) {
      require_source(*calculate_asset_file_path(source, PathType::absolute, id, root));
      properties["file"] = file_name(*source);
    }
  } else {
    auto stored = calculate_asset_file_path(source, path_type, id, root);
    properties["file"] = stored ? Json(*stored) : Json(nullptr);
  }
  // The data file first, the Asset file last; on a failure or a stop the
  // new folder goes with what is in it, and the source stays.
  std::optional<DataFilePlacement> placement;
  if (source) placement.emplace(*source, properties["file"].get<std::string>(), id, root, move);
  to_resource(id, Resource::asset, properties);
  if (placement) placement->commit();
  return folder.keep();
}

}  // namespace dorv::controller
