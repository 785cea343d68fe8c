// Loading Containers and Assets from their folders.
//
// Each object file is read once per load: a child gets its ancestor list and
// its inherited metadata from its parent instead of walking and re-reading the
// folders above it. Only an object opened on its own (a database root, an
// inserted object, a reload) walks the folders above it, once.
#include <filesystem>

#include "core/errors.hpp"
#include "store/folder_listing.hpp"
#include "store/local.hpp"
#include "store/notes.hpp"
#include "store/object_content.hpp"
#include "store/object_file.hpp"

namespace dorv::store {
namespace fs = std::filesystem;

using Ancestors = std::shared_ptr<const std::vector<std::string>>;

namespace {

constexpr const char* os_separators() { return core::host_os() == core::Os::windows ? "/\\" : "/"; }

// The last component of a normalised path.
std::string last_name(const std::string& path) {
  const auto cut = path.find_last_of(os_separators());
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The `metadata` map of an object file's content; null when the file has none.
const Json* metadata_of(const Json& content, const fs::path& file) {
  auto it = content.find("metadata");
  if (it == content.end()) return nullptr;
  if (!it->is_object()) throw core::TypeError("The metadata of " + file.string() + " must be a map");
  return &*it;
}

// Overlays `inner` on `merged`: a known key keeps its place and takes the
// inner value, a new key goes last.
void overlay(Json& merged, const Json& inner) {
  for (const auto& [key, value] : inner.items()) merged[key] = value;
}

// The folders above `path` that belong to its ancestor list (nearest first)
// and their merged metadata.
struct Surroundings {
  std::shared_ptr<std::vector<std::string>> ancestors = std::make_shared<std::vector<std::string>>();
  Json metadata = Json::object();
};

Surroundings surroundings_of(const std::string& path) {
  Surroundings out;
  fs::path current(path);
  if (current.is_relative()) current = core::normalize_lexically(fs::absolute(current));
  std::vector<fs::path> files;
  for (;;) {
    fs::path parent = current.parent_path();
    if (parent == current || parent.empty()) break;
    const bool container = name_present(parent, container_file_name);
    const bool asset = name_present(parent, asset_file_name);
    if (container == asset) break;
    out.ancestors->push_back(parent.string());
    files.push_back(parent / (container ? container_file_name : asset_file_name));
    current = parent;
  }
  // Outermost first, so nearer folders' values win and keys keep their order.
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    Json content = read_object_file(*it);
    if (const Json* metadata = metadata_of(content, *it)) overlay(out.metadata, *metadata);
  }
  return out;
}

}  // namespace

struct Loader {
  core::Os os = core::host_os();
  // Folders on the path from the loaded root down to the current folder.
  std::vector<fs::path> trail;

  // An object opened on its own: walks the folders above it once.
  void open(LocalObject& object, const std::string& folder, const std::shared_ptr<LocalContainer>& parent) {
    const std::string path = core::normalize_lexically(fs::path(folder)).string();
    FolderListing listing = list_folder(path);
    listing.object_file();  // refuses a folder with none or both
    Surroundings above = surroundings_of(path);
    if (auto* container = dynamic_cast<LocalContainer*>(&object)) {
      load_container(*container, path, parent, listing, above.ancestors, above.metadata);
    } else {
      load_asset(static_cast<LocalAsset&>(object), path, parent, listing, above.ancestors, above.metadata);
    }
  }

  void load_base(LocalObject& object, const std::string& path, const std::shared_ptr<LocalContainer>& parent,
                 const char* kind, const FolderListing& listing, const Ancestors& ancestors_above,
                 const Json& inherited) {
    object.path_ = path;
    object.kind_ = kind;
    object.id_json_ = path;
    object.parent_ = parent;
    object.parent_id_ = parent ? Json(parent->path()) : Json(nullptr);

    const fs::path file = fs::path(path) / listing.object_file();
    object.meta_ = read_object_file(file);
    check_object_content(object.meta_, kind, file);
    Json& meta = object.meta_;
    if (!meta.contains("metadata")) meta["metadata"] = Json::object();
    auto name = meta.find("name");
    if (name == meta.end() || name->is_null() || (name->is_string() && name->get_ref<const std::string&>().empty())) {
      meta["name"] = last_name(path);
    }

    // Taken after the last insertion into `meta`, which may move its values.
    const Json& own = *metadata_of(meta, file);
    object.own_metadata_keys_.clear();
    for (const auto& [key, value] : own.items()) object.own_metadata_keys_.push_back(key);
    Json merged = inherited;
    overlay(merged, own);
    meta["metadata"] = std::move(merged);

    object.notes_ = listing.has_notes_folder ? read_notes(fs::path(path) / notes_folder_name) : Json::array();

    object.ancestors_above_ = ancestors_above;
  }

  void load_asset(LocalAsset& asset, const std::string& path, const std::shared_ptr<LocalContainer>& parent,
                  const FolderListing& listing, const Ancestors& ancestors_above,
                  const Json& inherited) {
    load_base(asset, path, parent, "asset", listing, ancestors_above, inherited);
    Json& meta = asset.meta_;
    auto file = meta.find("file");
    Json resolved = resolve_asset_file(file == meta.end() ? Json(nullptr) : *file, path, asset.get_project_root(), os);
    meta["file"] = std::move(resolved);
  }

  // A link back to a folder already on the current path would recurse forever.
  bool closes_cycle(const fs::directory_entry& entry) const {
    std::error_code error;
    if (!entry.is_symlink(error)) return false;
    for (const fs::path& folder : trail) {
      if (fs::equivalent(entry.path(), folder, error)) return true;
    }
    return false;
  }

  void load_container(LocalContainer& container, const std::string& path,
                      const std::shared_ptr<LocalContainer>& parent, const FolderListing& listing,
                      const Ancestors& ancestors_above, const Json& inherited) {
    load_base(container, path, parent, "container", listing, ancestors_above, inherited);
    container.children_.clear();
    container.assets_.clear();
    container.children_ids_ = Json::array();
    container.asset_ids_ = Json::array();

    // The loader of a subtree needs this object as a shared parent.
    auto self = std::static_pointer_cast<LocalContainer>(container.shared_from_this());
    const Json& metadata = container.meta_["metadata"];
    Ancestors above;  // made on the first child, shared by all
    trail.push_back(path);
    for (const fs::directory_entry& entry : listing.folders) {
      const std::string name = last_name(entry.path().string());
      if (name.empty() || name[0] == '.') continue;
      if (closes_cycle(entry)) continue;
      FolderListing sub = probe_folder(entry.path());
      if (sub.object_file_count() != 1) continue;
      // A listed name is a single component, so the joined path stays normalised.
      const std::string child_path = path + static_cast<char>(fs::path::preferred_separator) + name;
      if (!above) {
        auto list = std::make_shared<std::vector<std::string>>();
        list->reserve(container.ancestors_above_->size() + 1);
        list->push_back(path);
        list->insert(list->end(), container.ancestors_above_->begin(), container.ancestors_above_->end());
        above = std::move(list);
      }
      if (sub.has_container_file) {
        auto child = std::shared_ptr<LocalContainer>(new LocalContainer());
        load_container(*child, child_path, self, sub, above, metadata);
        container.children_ids_.push_back(child_path);
        container.children_.push_back(std::move(child));
      } else {
        auto asset = std::shared_ptr<LocalAsset>(new LocalAsset());
        load_asset(*asset, child_path, self, sub, above, metadata);
        container.asset_ids_.push_back(child_path);
        container.assets_.push_back(std::move(asset));
      }
    }
    trail.pop_back();

    container.scripts_ = listing.has_scripts_file ? load_scripts(path, container.get_project_root()) : Json::array();
  }

  Json load_scripts(const std::string& path, const std::string& project_root) const {
    const fs::path file = fs::path(path) / scripts_file_name;
    Json scripts = core::read_json_file(file);
    if (!scripts.is_array()) throw core::TypeError(file.string() + " must hold a JSON list");
    for (std::size_t i = 0; i < scripts.size(); ++i) {
      Json& entry = scripts[i];
      const std::string where = "entry " + std::to_string(i + 1) + " of " + file.string();
      if (!entry.is_object()) throw core::TypeError("The " + where + " must be a map");
      auto script = entry.find("script");
      if (script == entry.end()) throw core::KeyError("script", "'script' missing in the " + where);
      if (!script->is_string()) throw core::TypeError("The script of the " + where + " must be a text");
      *script = resolve_stored_path(script->get<std::string>(), path, project_root, os);
    }
    return scripts;
  }
};

// ---- LocalObject ------------------------------------------------------------

const Json& LocalObject::inherited_metadata() const { return meta_.at("metadata"); }

std::vector<std::string> LocalObject::get_ancestors() const {
  std::vector<std::string> out{path_};
  if (ancestors_above_) out.insert(out.end(), ancestors_above_->begin(), ancestors_above_->end());
  return out;
}

const std::string& LocalObject::get_project_root() const {
  return ancestors_above_ && !ancestors_above_->empty() ? ancestors_above_->back() : path_;
}

std::vector<std::string> LocalObject::keys() const {
  std::vector<std::string> out;
  out.reserve(meta_.size() + 6);
  for (const auto& [key, value] : meta_.items()) out.push_back(key);
  for (const char* key : {"_id", "notes", "parent"}) {
    if (!meta_.contains(key)) out.emplace_back(key);
  }
  for (std::string& key : extra_keys()) out.push_back(std::move(key));
  return out;
}

const Json* LocalObject::find(const std::string& key) const {
  if (key == "_id") return &id_json_;
  if (key == "notes") return &notes_;
  if (key == "parent") return &parent_id_;
  if (const Json* extra = find_extra(key)) return extra;
  auto it = meta_.find(key);
  return it == meta_.end() ? nullptr : &*it;
}

const Json& LocalObject::at(const std::string& key) const {
  if (const Json* value = find(key)) return *value;
  throw core::KeyError(key);
}

Json LocalObject::to_json() const {
  Json out = Json::object();
  for (const std::string& key : keys()) out[key] = at(key);
  return out;
}

// ---- LocalAsset ---------------------------------------------------------------

std::shared_ptr<LocalAsset> LocalAsset::open(const std::string& folder, const std::shared_ptr<LocalContainer>& parent) {
  if (!parent) throw core::TypeError("The Asset in " + folder + " needs its parent Container");
  auto asset = std::shared_ptr<LocalAsset>(new LocalAsset());
  Loader().open(*asset, folder, parent);
  return asset;
}

void LocalAsset::reload() {
  auto parent = parent_.lock();
  Json parent_id = parent_id_;
  Loader().open(*this, path_, parent);
  if (!parent) parent_id_ = parent_id;
}

// ---- LocalContainer -----------------------------------------------------------

std::shared_ptr<LocalContainer> LocalContainer::open(const std::string& folder,
                                                     const std::shared_ptr<LocalContainer>& parent) {
  auto container = std::shared_ptr<LocalContainer>(new LocalContainer());
  Loader().open(*container, folder, parent);
  return container;
}

void LocalContainer::reload() {
  auto parent = parent_.lock();
  Json parent_id = parent_id_;
  Loader().open(*this, path_, parent);
  if (!parent) parent_id_ = parent_id;
}

std::vector<std::string> LocalContainer::extra_keys() const {
  std::vector<std::string> out;
  for (const char* key : {"assets", "children", "scripts"}) {
    if (!meta_.contains(key)) out.emplace_back(key);
  }
  return out;
}

const Json* LocalContainer::find_extra(const std::string& key) const {
  if (key == "assets") return &asset_ids_;
  if (key == "children") return &children_ids_;
  if (key == "scripts") return &scripts_;
  return nullptr;
}

}  // namespace dorv::store
