#include "store/local_project.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/errors.hpp"
#include "core/paths.hpp"
#include "format/stored_paths.hpp"
#include "format/uuid4.hpp"
#include "store/asset_id.hpp"
#include "store/provenance_note.hpp"

namespace dorv::store {
namespace fs = std::filesystem;

namespace {

void set_environment_value(const char* name, const std::string& value) {
#ifdef _WIN32
  if (_putenv_s(name, value.c_str()) != 0) throw core::OsError(errno, name);
#else
  if (::setenv(name, value.c_str(), 1) != 0) throw core::OsError(errno, name);
#endif
}

std::string absolute_path(const std::string& path) {
  return core::utf8_from_path(core::normalize_lexically(fs::absolute(core::path_from_utf8(path))));
}

// A text property that counts as given: present, not null and not "".
// Anything else but a text cannot name a folder or a file.
std::optional<std::string> given_text(const Json& asset, const char* key) {
  auto it = asset.find(key);
  if (it == asset.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    throw core::TypeError(std::string("The Asset's ") + key + " must be a text, not " + it->type_name());
  }
  if (it->get_ref<const std::string&>().empty()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// ---- DorvInterface ----------------------------------------------------------------

namespace {
std::string root_or_container_id(const std::optional<std::string>& root) {
  if (root) return *root;
  if (auto id = environment_value(container_id_variable)) return *id;
  throw core::DorvError("Root Container not passed and DORV_CONTAINER_ID not set.");
}
}  // namespace

DorvInterface::DorvInterface(const std::optional<std::string>& root) : root_(root_or_container_id(root)) {}

LocalDB& DorvInterface::database() const {
  if (!db_) throw core::DorvError("No project database is open.");
  return *db_;
}

LocalCollection::ObjectPtr DorvInterface::find_container_object(const Query& search) const {
  return database().containers().find_one(search);
}

std::vector<LocalCollection::ObjectPtr> DorvInterface::find_container_objects(const Query& search) const {
  return database().containers().find(search);
}

LocalCollection::ObjectPtr DorvInterface::find_asset_object(const Query& search) const {
  return database().assets().find_one(search);
}

std::vector<LocalCollection::ObjectPtr> DorvInterface::find_asset_objects(const Query& search) const {
  return database().assets().find(search);
}

// ---- DorvProject --------------------------------------------------------------------

struct DorvProject::Prepared {
  std::optional<std::string> root;
};

namespace {
// The steps before the base is built: the original directory, development
// mode's root, and a given root made absolute against the original directory.
std::optional<std::string> prepare_root(std::optional<std::string> root, const std::optional<std::string>& dev_root) {
  if (!environment_value(original_dir_variable)) {
    set_environment_value(original_dir_variable, core::utf8_from_path(fs::current_path()));
  }
  fs::current_path(core::path_from_utf8(*environment_value(original_dir_variable)));
  if (DorvProject::dev_mode() && !root) root = dev_root;
  if (root) root = absolute_path(*root);
  return root;
}
}  // namespace

DorvProject::DorvProject(const std::optional<std::string>& root, const std::optional<std::string>& dev_root)
    : DorvProject(Prepared{prepare_root(root, dev_root)}) {}

DorvProject::DorvProject(Prepared prepared) : DorvInterface(prepared.root) {
  // A root taken from DORV_CONTAINER_ID is made absolute as well, so that
  // `root` keeps naming the same folder after the working directory changes.
  root_ = absolute_path(root_);
  db_ = std::make_unique<LocalDB>(root_);
  fs::current_path(core::path_from_utf8(root_));
}

bool DorvProject::dev_mode() { return !environment_value(container_id_variable).has_value(); }

core::Container container_record(const LocalObject& object) { return core::Container(object.to_json()); }

core::Asset asset_record(const LocalObject& object) { return core::Asset(object.to_json()); }

std::optional<core::Container> DorvProject::find_container(const Query& search) {
  auto object = find_container_object(search);
  if (!object) return std::nullopt;
  return container_record(*object);
}

std::vector<core::Container> DorvProject::find_containers(const Query& search) {
  std::vector<core::Container> out;
  for (const auto& object : find_container_objects(search)) out.push_back(container_record(*object));
  return out;
}

std::optional<core::Asset> DorvProject::find_asset(const Query& search) {
  auto object = find_asset_object(search);
  if (!object) return std::nullopt;
  return asset_record(*object);
}

std::vector<core::Asset> DorvProject::find_assets(const Query& search) {
  std::vector<core::Asset> out;
  for (const auto& object : find_asset_objects(search)) out.push_back(asset_record(*object));
  return out;
}

std::string DorvProject::add_asset(Json& asset, const std::optional<std::string>& id_given, bool overwrite,
                                   const std::optional<std::string>& caller) {
  if (!asset.is_object()) throw core::TypeError(std::string("An Asset must be a map, not ") + asset.type_name());
  // Checked before anything is written.
  const std::optional<std::string> name = given_text(asset, "name");
  const std::optional<std::string> file = given_text(asset, "file");

  std::string id;
  if (id_given) id = *id_given;
  else if (name) id = *name;
  else if (file) id = *file;
  else id = format::new_uuid4();

  // Refused before the map is changed or anything is written: an id must
  // name folders below the root that loading reads back as this Asset.
  const std::string folder = asset_folder(root_, id, core::host_os());

  if (!file) asset["file"] = id;
  asset["creator_type"] = "script";
  if (auto script = environment_value(script_id_variable)) asset["creator"] = *script;
  else if (caller) asset["creator"] = *caller;
  else asset["creator"] = nullptr;

  LocalDB& db = database();
  if (overwrite) db.assets().replace_one(id, asset, /*upsert=*/true);
  else db.assets().insert_one(id, asset);
  note_made_asset(db.root_container()->get_project_root(), folder);
  // The data file's place as readers resolve it: relative to the Asset's
  // folder, or against the project root for the root form.
  return format::resolve_stored_path(asset["file"].get<std::string>(), folder, db.root_container()->get_project_root(),
                                     core::host_os());
}

}  // namespace dorv::store
