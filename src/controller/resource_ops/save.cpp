/*
 * Routes properties to the writer that fits the resource kind. save_resource takes the properties
 * as the complete new content, whereas update_resource holds the project's edit lock, reads the
 * stored object, merges the cleaned update into it and then goes through save_resource.
 */
#include "controller/resource_ops/save.hpp"

#include <filesystem>

#include "controller/paths.hpp"
#include "controller/resource_ops/classify.hpp"
#include "controller/resource_ops/create.hpp"
#include "controller/resource_ops/properties.hpp"
#include "controller/resource_ops/reading.hpp"
#include "controller/resource_ops/scripts.hpp"
#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "format/edit_lock.hpp"

namespace dorv::controller {

using core::Json;

namespace {

// The folder whose project a path belongs to: a note's folder for a note.
std::string folder_of(const std::string& path) {
  std::error_code ignored;
  // A path that is no directory, or can't be examined, is taken as a file and gives its parent.
  return std::filesystem::is_directory(core::path_from_utf8(path), ignored) ? path : parent_path(path);
}

}  // namespace

std::optional<std::string> save_resource(const std::string& id, const Json& properties, Resource kind,
                                         const SaveOptions& options) {
  switch (kind) {
    case Resource::container: return to_container(id, properties, options.rename_folder, options.order);
    case Resource::asset:
      return to_asset(id, properties, options.move_file, options.path_type, options.root, options.rename_folder,
                      options.order);
    case Resource::script:
      // No root here: root-form scripts stay as they are.
      set_scripts(id, properties);
      return std::nullopt;
    case Resource::note: {
      auto content = properties.is_object() ? properties.find("content") : properties.end();
      // The object test comes first, as only for an object does `content` hold the result of a
      // real lookup.
      if (!properties.is_object() || content == properties.end()) throw core::KeyError("content");
      if (!content->is_string()) throw core::TypeError("A note's content must be a text");
      save_note(id, content->get<std::string>());
      return std::nullopt;
    }
    default: throw core::ValueError("Invalid resource type.");
  }
}

std::optional<std::string> update_resource(const std::string& path, const Json& update, const SaveOptions& options) {
  // Read and written under one lock: an edit made meanwhile by another process is not lost.
  const format::EditLock lock(core::path_from_utf8(folder_of(path)));
  auto kind = resource_type(path);
  Json content = load_resource(path);
  // Tested after the load, so a path that is no resource fails with load_resource's own DorvError.
  if (!kind) throw core::ValueError("Invalid resource type.");
  // A scripts file holding its usual list stops here: associations are merged by add_scripts, not
  // by this function.
  if (!content.is_object()) throw core::TypeError(path + " does not hold a JSON object");
  // Just the update is cleaned; stored values it does not name are left untrimmed. A null update
  // counts as an empty one.
  const Json cleaned = sanitize_properties(update.is_null() ? Json::object() : update);
  if (!cleaned.is_object()) throw core::TypeError("A resource update must be a JSON object");
  // The merge is one level deep: {"m": {"x": 3}} over {"m": {"x": 1, "y": 2}} leaves {"m": {"x":
  // 3}}, and a null value is stored as null rather than deleting the key.
  for (const auto& [key, value] : cleaned.items()) content[key] = value;
  return save_resource(path, content, *kind, options);
}

void save_note(const std::string& file, const std::string& content) { core::write_file_atomic(file, content); }

}  // namespace dorv::controller
