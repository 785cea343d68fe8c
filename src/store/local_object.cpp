// Loading Containers and Assets from their folders.
//
// Each object file is read once per load: a child gets its ancestor list and
// its inherited metadata from its parent instead of walking and re-reading the
// folders above it. Only an object opened on its own (a database root, an
// inserted object, a reload) walks the folders above it, once.
//
// Each real folder (links followed) is loaded at most once per load, so links
// between folders of the tree neither loop nor multiply it.
//
// A load that reports unreadable files (UnreadableFiles::report) catches the
// errors of reading and checking one file only, never those of a folder.
#include <filesystem>
#include <new>
#include <optional>
#include <unordered_set>

#include "core/errors.hpp"
#include "core/json_error.hpp"
#include "core/paths.hpp"
#include "format/names.hpp"
#include "format/notes.hpp"
#include "format/object_file.hpp"
#include "format/stored_paths.hpp"
#include "format/folder_listing.hpp"
#include "store/local.hpp"
#include "store/object_content.hpp"
#include "format/open_folder.hpp"

namespace dorv::store {
namespace fs = std::filesystem;
using format::FolderIdentity;
using format::FolderIdentityHash;
using format::FolderListing;
using format::OpenFolder;
using format::object_files_in;

using Ancestors = std::shared_ptr<const AncestorLink>;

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
  if (!it->is_object()) throw core::TypeError("The metadata of " + core::utf8_from_path(file) + " must be a map");
  return &*it;
}

// Overlays `inner` on `merged`: a known key keeps its place and takes the
// inner value, a new key goes last.
void overlay(Json& merged, const Json& inner) {
  for (const auto& [key, value] : inner.items()) merged[key] = value;
}

// The error's text without the file's path, which the report gives apart:
// "... at line 1, column 10 of FILE" -> "... at line 1, column 10".
std::string reason_without_file(std::string text, const std::string& file) {
  // The JSON reader's own prefix, "[json.exception.parse_error.101] ".
  if (text.rfind("[json.exception.", 0) == 0) {
    if (const auto end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
  }
  const auto at = text.find(file);
  if (at == std::string::npos || file.empty()) return text;
  std::size_t begin = at, end = at + file.size();
  const auto preceded_by = [&](const char* joiner) {
    const std::size_t size = std::char_traits<char>::length(joiner);
    return begin >= size && text.compare(begin - size, size, joiner) == 0;
  };
  if (preceded_by(" of ")) begin -= 4;
  else if (end == text.size() && preceded_by(": ")) begin -= 2;
  else if (begin == 0 && text.compare(end, 2, ": ") == 0) end += 2;
  else if (begin == 0 && end < text.size() && text[end] == ' ') end += 1;
  else if (preceded_by(" ")) begin -= 1;
  text.erase(begin, end - begin);
  return text;
}

// Runs `read`, which reads `file`. With a list (a reporting load), an error
// is appended to it against `container` and nothing is returned; without,
// the error goes on.
template <typename Read>
auto read_or_report(std::vector<UnreadableFile>* unreadable, const fs::path& file, const std::string& container,
                    Read&& read) -> std::optional<decltype(read())> {
  if (!unreadable) return read();
  try {
    return read();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const core::JsonParseError& error) {
    // In the words the command line and the desktop use for it.
    unreadable->push_back(UnreadableFile{
        core::utf8_from_path(file), core::json_problem_at(error.problem(), error.line(), error.column()), container});
  } catch (const std::exception& error) {
    const std::string path = core::utf8_from_path(file);
    unreadable->push_back(UnreadableFile{path, reason_without_file(error.what(), path), container});
  }
  return std::nullopt;
}

// The folders above `path` that belong to its ancestor list (nearest first)
// and their merged metadata.
struct Surroundings {
  Ancestors ancestors;  // null when the folder is its own project root
  Json metadata = Json::object();
};

// Files that cannot be read are listed against `path` in `unreadable`, when given.
Surroundings surroundings_of(const std::string& path, std::vector<UnreadableFile>* unreadable) {
  Surroundings out;
  fs::path current = core::path_from_utf8(path);
  if (current.is_relative()) current = core::normalize_lexically(fs::absolute(current));
  std::vector<fs::path> folders;  // nearest first
  std::vector<fs::path> files;
  for (;;) {
    fs::path parent = current.parent_path();
    if (parent == current || parent.empty()) break;
    const format::ObjectFiles found = object_files_in(parent);
    if (found.count() != 1) break;
    folders.push_back(parent);
    files.push_back(format::object_file_path(parent, found.container ? format::Kind::container : format::Kind::asset));
    current = parent;
  }
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    out.ancestors = std::make_shared<const AncestorLink>(core::utf8_from_path(*it), out.ancestors);
  }
  // Outermost first, so nearer folders' values win and keys keep their order.
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    const std::optional<Json> content = read_or_report(unreadable, *it, path, [&] {
      Json read = format::read_object_file(*it);
      metadata_of(read, *it);  // a metadata that is no map is refused here, in the reading
      return read;
    });
    if (!content) continue;
    if (const Json* metadata = metadata_of(*content, *it)) overlay(out.metadata, *metadata);
  }
  return out;
}

}  // namespace

namespace {
[[noreturn]] void throw_empty_root() { throw core::DorvError("Invalid root '': an empty path names no folder"); }
}  // namespace

std::string absolute_root(const std::string& root) {
  if (root.empty()) throw_empty_root();
  return core::utf8_from_path(fs::absolute(core::path_from_utf8(root)));
}

struct Loader {
  core::Os os = core::host_os();
  // Real folders loaded so far.
  std::unordered_set<FolderIdentity, FolderIdentityHash> loaded;
  // Where a reporting load lists the files it cannot read; null: it fails on them.
  std::vector<UnreadableFile>* unreadable = nullptr;
  // A streamed load's receiver; null: objects are kept in the tree.
  LoadSink* sink = nullptr;

  // Folders held open at once along a deep tree; below, sub-folders are opened by path.
  static constexpr int held_open_depth = 128;

  // An object opened on its own: walks the folders above it once.
  void open(LocalObject& object, const std::string& folder, const std::shared_ptr<LocalContainer>& parent) {
    if (folder.empty()) throw_empty_root();
    const std::string path = core::utf8_from_path(core::normalize_lexically(core::path_from_utf8(folder)));
    OpenFolder opened(path);
    FolderListing listing = opened.list();
    listing.object_file();  // refuses a folder with none or both
    auto* container = dynamic_cast<LocalContainer*>(&object);
    // Read as the other kind, an Asset would show its folder's contents as a
    // tree and a Container would lose its subtree.
    if (container && !listing.has_container_file) {
      throw core::DorvError("Object " + path + " is an asset, not a container.");
    }
    if (!container && !listing.has_asset_file) {
      throw core::DorvError("Object " + path + " is a container, not an asset.");
    }
    loaded.insert(opened.identity());
    Surroundings above = surroundings_of(path, unreadable);
    if (container) {
      Json content = read_object(opened, format::Kind::container, path).value_or(Json::object());
      load_container(*container, opened, parent, listing, std::move(content), above.ancestors, above.metadata, 0);
    } else {
      // An Asset opened on its own is never read by a reporting load.
      Json content = *read_object(opened, format::Kind::asset, parent ? parent->path() : path);
      load_asset(static_cast<LocalAsset&>(object), opened, parent, listing, std::move(content), above.ancestors,
                 above.metadata);
    }
  }

  // The folder's object file of `kind`, checked as loading requires; nothing
  // when a reporting load cannot read it (listed against `container`).
  std::optional<Json> read_object(const OpenFolder& folder, format::Kind kind, const std::string& container) const {
    const char* file_name = format::object_file_name(kind);
    const fs::path file = core::path_from_utf8(folder.path()) / file_name;
    return read_or_report(unreadable, file, container, [&] {
      Json content = core::parse_json(folder.read(file_name, file), file.string());
      check_object_content(content, kind, file);
      return content;
    });
  }

  // Returns whether the notes folder, read as notes, may also hold a resource
  // (true when it was not listed): the sub-folder walk then skips it.
  bool load_base(LocalObject& object, const OpenFolder& folder, const std::shared_ptr<LocalContainer>& parent,
                 format::Kind kind, const FolderListing& listing, Json content, const Ancestors& ancestors_above,
                 const Json& inherited) {
    const std::string& path = folder.path();
    object.path_ = path;
    object.kind_ = format::kind_name(kind);
    object.id_json_ = path;
    object.parent_ = parent;
    object.parent_id_ = parent ? Json(parent->path()) : Json(nullptr);

    object.meta_ = std::move(content);
    Json& meta = object.meta_;
    if (!meta.contains("metadata")) meta["metadata"] = Json::object();
    auto name = meta.find("name");
    if (name == meta.end() || name->is_null() || (name->is_string() && name->get_ref<const std::string&>().empty())) {
      meta["name"] = last_name(path);
    }

    // Taken after the last insertion into `meta`, which may move its values.
    // (A `metadata` that is no map was refused when the file was read.)
    const Json& own = *meta.find("metadata");
    object.own_metadata_keys_.clear();
    for (const auto& [key, value] : own.items()) object.own_metadata_keys_.push_back(key);
    Json merged = inherited;
    overlay(merged, own);
    meta["metadata"] = std::move(merged);

    object.notes_ = Json::array();
    bool notes_may_hold_resource = true;
    if (listing.has_notes_folder) {
      if (const auto notes = folder.sub(format::notes_folder_name)) {
        object.notes_ = notes->notes(&notes_may_hold_resource);
      }
    }

    object.ancestors_above_ = ancestors_above;
    return notes_may_hold_resource;
  }

  void load_asset(LocalAsset& asset, const OpenFolder& folder, const std::shared_ptr<LocalContainer>& parent,
                  const FolderListing& listing, Json content, const Ancestors& ancestors_above, const Json& inherited) {
    load_base(asset, folder, parent, format::Kind::asset, listing, std::move(content), ancestors_above, inherited);
    Json& meta = asset.meta_;
    auto file = meta.find("file");
    Json resolved =
        resolve_asset_file(file == meta.end() ? Json(nullptr) : *file, folder.path(), asset.get_project_root(), os);
    meta["file"] = std::move(resolved);
  }

  void load_container(LocalContainer& container, OpenFolder& folder, const std::shared_ptr<LocalContainer>& parent,
                      const FolderListing& listing, Json content, const Ancestors& ancestors_above,
                      const Json& inherited, int depth) {
    const bool visit_notes_folder = load_base(container, folder, parent, format::Kind::container, listing,
                                              std::move(content), ancestors_above, inherited);
    const std::string& path = folder.path();
    container.children_.clear();
    container.assets_.clear();
    container.children_ids_ = Json::array();
    container.asset_ids_ = Json::array();
    container.scripts_ = Json::array();
    if (sink) sink->container_reached(container);
    if (depth >= held_open_depth) folder.release();

    // The loader of a subtree needs this object as a shared parent.
    auto self = std::static_pointer_cast<LocalContainer>(container.shared_from_this());
    const Json& metadata = container.meta_["metadata"];
    Ancestors above;  // made on the first child, shared by all
    for (const std::string& name : listing.folders) {
      if (name.empty() || name[0] == '.') continue;
      // Listed already while its notes were read: no object file in it.
      if (!visit_notes_folder && name == format::notes_folder_name) continue;
      std::optional<OpenFolder> sub = folder.sub(name);
      if (!sub) continue;  // gone since the listing
      FolderListing sub_listing = sub->probe();
      if (sub_listing.object_file_count() != 1) continue;
      // Reached before through a link, or a link back up the tree.
      if (!loaded.insert(sub->identity()).second) continue;
      // A listed name is a single component, so the joined path stays normalised.
      const std::string& child_path = sub->path();
      if (!above) above = std::make_shared<const AncestorLink>(path, container.ancestors_above_);
      if (sub_listing.has_container_file) {
        Json content = read_object(*sub, format::Kind::container, child_path).value_or(Json::object());
        auto child = std::shared_ptr<LocalContainer>(new LocalContainer());
        load_container(*child, *sub, self, sub_listing, std::move(content), above, metadata, depth + 1);
        container.children_ids_.push_back(child_path);
        if (!sink) container.children_.push_back(std::move(child));
      } else {
        std::optional<Json> content = read_object(*sub, format::Kind::asset, path);
        if (!content) continue;
        auto asset = std::shared_ptr<LocalAsset>(new LocalAsset());
        load_asset(*asset, *sub, self, sub_listing, std::move(*content), above, metadata);
        container.asset_ids_.push_back(child_path);
        if (sink) sink->asset_loaded(*asset);
        else container.assets_.push_back(std::move(asset));
      }
    }

    if (listing.has_scripts_file) {
      const fs::path file = core::path_from_utf8(path) / format::scripts_file_name;
      container.scripts_ = read_or_report(unreadable, file, path, [&] {
                             return load_scripts(folder, container.get_project_root());
                           }).value_or(Json::array());
    }
    if (sink) sink->container_loaded(container);
  }

  Json load_scripts(const OpenFolder& folder, const std::string& project_root) const {
    const std::string& path = folder.path();
    const fs::path file = core::path_from_utf8(path) / format::scripts_file_name;
    Json scripts = core::parse_json(folder.read(format::scripts_file_name, file), file.string());
    if (!scripts.is_array()) throw core::TypeError(core::utf8_from_path(file) + " must hold a JSON list");
    for (std::size_t i = 0; i < scripts.size(); ++i) {
      Json& entry = scripts[i];
      // Said only when something is wrong: most lists are fine.
      const auto where = [&] { return "entry " + std::to_string(i + 1) + " of " + core::utf8_from_path(file); };
      if (!entry.is_object()) throw core::TypeError("The " + where() + " must be a map");
      auto script = entry.find("script");
      if (script == entry.end()) throw core::KeyError("script", "'script' missing in the " + where());
      if (!script->is_string()) throw core::TypeError("The script of the " + where() + " must be a text");
      *script = format::resolve_stored_path(script->get<std::string>(), path, project_root, os);
      // Checked here, before any script runs: a text "false" would read as
      // true, and mixed priority types would fail only midway through a run.
      if (auto priority = entry.find("priority"); priority != entry.end() && !priority->is_number()) {
        throw core::TypeError("The priority of the " + where() + " must be a number, not " + python_repr(*priority));
      }
      if (auto autorun = entry.find("autorun"); autorun != entry.end() && !autorun->is_boolean()) {
        throw core::TypeError("The autorun of the " + where() + " must be true or false, not " + python_repr(*autorun));
      }
    }
    return scripts;
  }
};

// ---- LocalObject ------------------------------------------------------------

const Json& LocalObject::inherited_metadata() const { return meta_.at("metadata"); }

std::vector<std::string> LocalObject::get_ancestors() const {
  std::vector<std::string> out{path_};
  for (const AncestorLink* link = ancestors_above_.get(); link; link = link->outer.get()) out.push_back(link->path);
  return out;
}

const std::string& LocalObject::get_project_root() const {
  return ancestors_above_ ? ancestors_above_->project_root->path : path_;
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

std::shared_ptr<LocalContainer> LocalContainer::open_reporting(const std::string& folder,
                                                               std::vector<UnreadableFile>& unreadable) {
  auto container = std::shared_ptr<LocalContainer>(new LocalContainer());
  Loader loader;
  loader.unreadable = &unreadable;
  loader.open(*container, folder, nullptr);
  return container;
}

void LocalContainer::stream(const std::string& folder, LoadSink& sink) {
  auto container = std::shared_ptr<LocalContainer>(new LocalContainer());
  Loader loader;
  loader.sink = &sink;
  loader.open(*container, folder, nullptr);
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
