// Collections of one kind of object over a loaded tree, and the database that
// holds the two of them.
#include <filesystem>

#include "core/errors.hpp"
#include "core/paths.hpp"
#include "format/edit_lock.hpp"
#include "format/object_file.hpp"
#include "format/stored_paths.hpp"
#include "store/asset_id.hpp"
#include "format/folder_listing.hpp"
#include "store/local.hpp"
#include "store/object_file.hpp"

namespace dorv::store {
namespace fs = std::filesystem;
using format::FolderListing;
using format::list_folder;
using format::throw_object_file_count;

namespace {

void collect(const std::shared_ptr<LocalContainer>& container, bool containers,
             std::vector<LocalCollection::ObjectPtr>& out) {
  if (containers) out.push_back(container);
  else out.insert(out.end(), container->assets().begin(), container->assets().end());
  for (const auto& child : container->children()) collect(child, containers, out);
}

format::Kind checked_kind(const std::string& kind) {
  const auto known = format::kind_from_name(kind);
  if (!known) throw core::DorvError("Invalid collection type.");
  return *known;
}

// The kind is checked before the tree is loaded.
std::shared_ptr<LocalContainer> open_root(const std::string& root, const std::string& kind) {
  checked_kind(kind);
  return LocalContainer::open(root);
}

std::string with_article(format::Kind kind) {
  return (kind == format::Kind::asset ? "an " : "a ") + std::string(format::kind_name(kind));
}

}  // namespace

LocalCollection::LocalCollection(std::shared_ptr<LocalContainer> root, const std::string& kind)
    : kind_(checked_kind(kind)) {
  if (!root) throw core::TypeError("A collection needs a root Container");
  root_ = std::move(root);
  collect(root_, kind_ == format::Kind::container, objects_);
}

LocalCollection::LocalCollection(const std::string& root, const std::string& kind)
    : LocalCollection(open_root(root, kind), kind) {}

std::vector<LocalCollection::ObjectPtr> LocalCollection::find(const Query& query) const {
  return filter(query, objects_);
}

LocalCollection::ObjectPtr LocalCollection::find_one(const Query& query) const {
  for (const auto& object : objects_) {
    if (matches(query, *object)) return object;
  }
  return nullptr;
}

LocalCollection::ObjectPtr LocalCollection::find_by_id(const std::string& id) const {
  for (const auto& object : objects_) {
    if (object->id() == id) return object;
  }
  return nullptr;
}

std::string LocalCollection::folder_of(const std::string& path) const {
  // The file system would read the path only up to the NUL: another folder.
  if (path.find('\0') != std::string::npos) {
    throw core::ValueError("The object path " + quoted_id(path) + " must not contain a NUL character");
  }
  return core::utf8_from_path(
      core::normalize_lexically(core::path_from_utf8(root_->path()) / core::path_from_utf8(path)));
}

LocalCollection::ObjectPtr LocalCollection::add_new(const std::string& folder, const std::string& text) {
  format::write_object_text(core::path_from_utf8(folder), kind_, text);
  ObjectPtr object;
  if (kind_ == format::Kind::container) object = LocalContainer::open(folder, root_);
  else object = LocalAsset::open(folder, root_);
  objects_.push_back(object);
  return object;
}

// Every refusal of the record comes before the folder is made. The look and
// the write happen under the project's edit lock, so of two processes
// inserting one object, the second finds it there.
LocalCollection::ObjectPtr LocalCollection::insert_one(const std::string& path, const Json& properties) {
  const std::string folder = folder_of(path);
  const fs::path folder_path = core::path_from_utf8(folder);
  const std::string text = object_file_text(folder_path, kind_, properties);
  const format::EditLock lock(folder_path);
  fs::create_directory(folder_path);  // an existing folder is no fault
  const int count = list_folder(folder_path).object_file_count();
  if (count == 1) throw core::DorvError("Object " + path + " already exists.");
  // Writing into a folder that holds both object files would overwrite one
  // of them and then fail to load; refuse before writing.
  if (count == 2) throw_object_file_count(count, folder_path);
  return add_new(folder, text);
}

LocalCollection::ObjectPtr LocalCollection::insert_one(const std::string& path, const core::Resource& properties) {
  return insert_one(path, core::resource_json(properties));
}

LocalCollection::ObjectPtr LocalCollection::replace_one(const std::string& path, const Json& properties, bool upsert) {
  const std::string folder = folder_of(path);
  const fs::path folder_path = core::path_from_utf8(folder);
  const std::string text = object_file_text(folder_path, kind_, properties);
  const format::EditLock lock(folder_path);
  if (upsert) fs::create_directory(folder_path);  // an existing folder is no fault
  else if (!fs::exists(folder_path)) throw core::DorvError("Object " + path + " does not exists.");
  const FolderListing listing = list_folder(folder_path);
  const int count = listing.object_file_count();
  if (count == 0 && upsert) {
    // A new object, or a folder an interrupted write left without its file.
    add_new(folder, text);
    return nullptr;
  }
  if (count != 1) throw_object_file_count(count, folder_path);
  const format::Kind existing = listing.has_container_file ? format::Kind::container : format::Kind::asset;
  if (existing != kind_) {
    throw core::DorvError("Object " + folder + " is " + with_article(existing) + ", not " + with_article(kind_) + ".");
  }
  format::write_object_text(core::path_from_utf8(folder), kind_, text);
  ObjectPtr object = find_by_id(folder);
  if (object) object->reload();
  return object;
}

LocalCollection::ObjectPtr LocalCollection::replace_one(const std::string& path, const core::Resource& properties,
                                                        bool upsert) {
  return replace_one(path, core::resource_json(properties), upsert);
}

LocalDB::LocalDB(std::string root, UnreadableFiles unreadable)
    : root_(std::move(root)),
      containers_(unreadable == UnreadableFiles::report ? LocalContainer::open_reporting(root_, unreadable_)
                                                        : LocalContainer::open(root_),
                  "container"),
      assets_(containers_.root(), "asset") {}

std::shared_ptr<LocalContainer> LocalDB::find_container(const std::string& id) const {
  return std::static_pointer_cast<LocalContainer>(containers_.find_by_id(id));
}

std::string LocalDB::parse_path(const std::string& path) const {
  return format::resolve_stored_path(path, root_, root_container()->get_project_root(), core::host_os());
}

}  // namespace dorv::store
