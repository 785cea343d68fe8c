#pragma once
// The local database: a project folder tree loaded into Container and Asset
// objects with inherited metadata and notes, queried with the filter, and
// written back one object file at a time.
//
// Objects are shared: the tree holds its children and Assets, the
// collections hold every object of their kind, and an object reloaded later
// keeps the objects a collection already holds alive. A loaded database is
// read-only unless inserted into, replaced or reloaded, so it may be queried
// from several threads at once.
#include <memory>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/paths.hpp"
#include "core/records.hpp"
#include "format/names.hpp"
#include "store/filter.hpp"

namespace dorv::store {

class LocalContainer;
class LocalAsset;

// What a streamed load (LocalContainer::stream) hands on as it goes. Each
// object is released once handed over, so the load holds only the folders
// from the root to the one being read.
class LoadSink {
 public:
  virtual ~LoadSink() = default;
  // A Container is reached, before anything below it (pre-order); its
  // Assets, children and scripts are not known yet.
  virtual void container_reached(const LocalContainer& container) = 0;
  // One of the Container last reached and not yet complete: loaded in full.
  virtual void asset_loaded(const LocalAsset& asset) = 0;
  // The Container's whole subtree is loaded: it is complete.
  virtual void container_loaded(const LocalContainer& container) = 0;
};

// One folder of an ancestor list, pointing outward to the next.
struct AncestorLink {
  AncestorLink(std::string folder, std::shared_ptr<const AncestorLink> next)
      : path(std::move(folder)), outer(std::move(next)), project_root(outer ? outer->project_root : this) {}
  AncestorLink(const AncestorLink&) = delete;
  AncestorLink& operator=(const AncestorLink&) = delete;

  std::string path;
  std::shared_ptr<const AncestorLink> outer;  // null at the project root
  const AncestorLink* project_root;           // the outermost link of the chain
};

// ---- Object files of a folder -------------------------------------------------

// "_container.json" or "_asset.json": the folder's single object file. Throws
// DorvError "{count} object file(s) found. Must have one and only one: {folder}".
std::string get_object_file(const std::string& folder);
// The parsed object file; a JSON error names the file.
Json load_object_file(const std::string& folder);
// "container" or "asset", from the object file's name.
std::string get_kind(const std::string& folder);

// ---- Files a load cannot read ---------------------------------------------------

// What a load does with an object file or a `_scripts.json` it cannot read:
// not a regular file, not readable, too large, not JSON (cut short, not
// UTF-8, ...), or not of the form loading requires.
enum class UnreadableFiles {
  // The load throws the reader's error: scripts and `dorv run` never work on
  // a half-read project.
  fail,
  // The load goes on and lists each file (LocalDB::unreadable), keeping as
  // much of the tree as can be told, so a status stays true everywhere else:
  // - a Container whose `_container.json` cannot be read is still loaded, as
  //   if the file held `{}` (its folder's name, the metadata it inherits, its
  //   scripts, notes and whole subtree): its subtree keeps its status and the
  //   Containers above it see it as a child;
  // - a Container whose `_scripts.json` cannot be read has no scripts;
  // - an Asset whose `_asset.json` cannot be read is left out: nothing of it,
  //   not even its data file, is known;
  // - an object file above the root (read for the metadata the root inherits)
  //   adds nothing and is listed against the root.
  // A folder that cannot be opened or listed still fails the load: whether it
  // holds a resource cannot be told. A reload reads as `fail` does.
  report,
};

struct UnreadableFile {
  std::string file;       // the file's path
  std::string reason;     // the reader's error without the file's path ("... at line 1, column 10")
  std::string container;  // id of the Container it counts against: the one whose folder holds a
                          // `_container.json` or `_scripts.json`, the one holding an Asset
};

// ---- Objects --------------------------------------------------------------------

class LocalObject : public Queryable, public std::enable_shared_from_this<LocalObject> {
 public:
  ~LocalObject() override = default;
  LocalObject(const LocalObject&) = delete;
  LocalObject& operator=(const LocalObject&) = delete;

  // Normalised folder path; also the id.
  const std::string& path() const { return path_; }
  const std::string& id() const { return path_; }
  // "container" or "asset".
  const std::string& kind() const { return kind_; }
  // The parent Container, or null for a root (or when the parent is gone).
  std::shared_ptr<LocalContainer> parent() const { return parent_.lock(); }
  // The parent's id, or JSON null.
  const Json& parent_id() const { return parent_id_; }
  // The object file's map after loading (name defaulted, metadata merged, file resolved).
  const Json& meta() const { return meta_; }
  // Keys of `metadata` as the object's own file holds them, in file order.
  const std::vector<std::string>& own_metadata_keys() const { return own_metadata_keys_; }
  // Note maps {title, created, content}.
  const Json& notes() const { return notes_; }

  // Folders from this object's own outward while each holds exactly one object file.
  std::vector<std::string> get_ancestors() const;
  const std::string& get_project_root() const;
  // Metadata of the object and its ancestors, nearest values winning.
  const Json& inherited_metadata() const;

  // Loads the object again from its folder, with the same parent. A Container
  // gets its whole subtree as new objects.
  virtual void reload() = 0;

  // ---- Mapping view ----
  // Keys of `meta` in order, then `_id`, `notes`, `parent` (and for a
  // Container `assets`, `children`, `scripts`), each only when `meta` lacks it.
  std::vector<std::string> keys() const;
  std::size_t size() const { return keys().size(); }
  bool contains(const std::string& key) const { return find(key) != nullptr; }
  // The value under `key`; a missing key throws core::KeyError.
  const Json& at(const std::string& key) const;
  const Json* find(const std::string& key) const override;
  // The mapping view as one JSON object, keys in view order.
  Json to_json() const;

 protected:
  LocalObject() = default;
  virtual std::vector<std::string> extra_keys() const { return {}; }
  virtual const Json* find_extra(const std::string&) const { return nullptr; }
  friend struct Loader;

  std::string path_;
  std::string kind_;
  std::weak_ptr<LocalContainer> parent_;
  Json parent_id_;
  Json id_json_;
  Json meta_ = Json::object();
  std::vector<std::string> own_metadata_keys_;
  Json notes_ = Json::array();
  // The ancestor list after the object's own folder, as a chain each child
  // shares with its siblings and extends by one link: copying the list per
  // object would grow with the square of the depth.
  std::shared_ptr<const AncestorLink> ancestors_above_;
};

class LocalAsset final : public LocalObject {
 public:
  // Loads the Asset in `folder`; `parent` is required (TypeError when null).
  static std::shared_ptr<LocalAsset> open(const std::string& folder, const std::shared_ptr<LocalContainer>& parent);
  void reload() override;

 private:
  LocalAsset() = default;
  friend struct Loader;
};

class LocalContainer final : public LocalObject {
 public:
  // Loads the Container in `folder` with its whole subtree; `parent` may be null.
  static std::shared_ptr<LocalContainer> open(const std::string& folder,
                                              const std::shared_ptr<LocalContainer>& parent = nullptr);
  // A root Container loaded as UnreadableFiles::report does: each file it
  // cannot read is appended to `unreadable`, in load order.
  static std::shared_ptr<LocalContainer> open_reporting(const std::string& folder,
                                                        std::vector<UnreadableFile>& unreadable);
  // Loads the tree at `folder` as `open` does (a file it cannot read throws),
  // handing each object to `sink` instead of keeping it: the loaded
  // Containers' children() and assets() stay empty.
  static void stream(const std::string& folder, LoadSink& sink);
  void reload() override;

  const std::vector<std::shared_ptr<LocalContainer>>& children() const { return children_; }
  const std::vector<std::shared_ptr<LocalAsset>>& assets() const { return assets_; }
  // Association maps of `_scripts.json`, `script` resolved to a path.
  const Json& scripts() const { return scripts_; }
  bool is_root() const { return parent_id_.is_null(); }

 protected:
  std::vector<std::string> extra_keys() const override;
  const Json* find_extra(const std::string& key) const override;

 private:
  LocalContainer() = default;
  friend struct Loader;

  std::vector<std::shared_ptr<LocalContainer>> children_;
  std::vector<std::shared_ptr<LocalAsset>> assets_;
  Json scripts_ = Json::array();
  Json children_ids_ = Json::array();
  Json asset_ids_ = Json::array();
};

// ---- Collections and the database ---------------------------------------------

class LocalCollection {
 public:
  using ObjectPtr = std::shared_ptr<LocalObject>;

  // `kind` is "container" or "asset", else DorvError "Invalid collection type.".
  LocalCollection(std::shared_ptr<LocalContainer> root, const std::string& kind);
  // Loads `root` as a Container without parent.
  LocalCollection(const std::string& root, const std::string& kind);

  const std::shared_ptr<LocalContainer>& root() const { return root_; }
  format::Kind kind() const { return kind_; }
  // Every object of the kind in pre-order (plus those inserted since).
  const std::vector<ObjectPtr>& objects() const { return objects_; }

  std::vector<ObjectPtr> find(const Query& query = {}) const;
  ObjectPtr find_one(const Query& query = {}) const;  // null when none matches
  ObjectPtr find_by_id(const std::string& id) const;  // null when absent

  // `path` is relative to the root's folder (or absolute). Properties are a
  // JSON map or a Resource record.
  ObjectPtr insert_one(const std::string& path, const Json& properties = Json::object());
  ObjectPtr insert_one(const std::string& path, const core::Resource& properties);
  // Returns the reloaded object, or null when it inserted (upsert) or the
  // collection does not hold the object. With `upsert`, a folder without an
  // object file is taken as a new object.
  ObjectPtr replace_one(const std::string& path, const Json& properties, bool upsert = false);
  ObjectPtr replace_one(const std::string& path, const core::Resource& properties, bool upsert = false);

 private:
  std::string folder_of(const std::string& path) const;
  // Writes the object file of a new object into `folder`, loads the object and appends it.
  ObjectPtr add_new(const std::string& folder, const std::string& text);
  std::shared_ptr<LocalContainer> root_;
  format::Kind kind_;
  std::vector<ObjectPtr> objects_;
};

class LocalDB {
 public:
  // Loads the tree at `root` once; from then on a snapshot.
  explicit LocalDB(std::string root, UnreadableFiles unreadable = UnreadableFiles::fail);

  // The root exactly as given.
  const std::string& root() const { return root_; }
  const std::shared_ptr<LocalContainer>& root_container() const { return containers_.root(); }
  LocalCollection& containers() { return containers_; }
  const LocalCollection& containers() const { return containers_; }
  LocalCollection& assets() { return assets_; }
  const LocalCollection& assets() const { return assets_; }

  // The Container whose id is `id`, or null.
  std::shared_ptr<LocalContainer> find_container(const std::string& id) const;
  // Resolves a stored path with the database-level rule (root form against
  // the project root, relative against `root`).
  std::string parse_path(const std::string& path) const;
  // The files the load could not read (UnreadableFiles::report), in load
  // order; always empty after a load that fails on them.
  const std::vector<UnreadableFile>& unreadable() const { return unreadable_; }

 private:
  std::string root_;
  std::vector<UnreadableFile> unreadable_;  // filled while `containers_` loads
  LocalCollection containers_;
  LocalCollection assets_;
};

// A root folder as given on a command line, made absolute against the working
// directory. DorvError "Invalid root '': ..." for an empty text, which names no folder.
std::string absolute_root(const std::string& root);

// ---- Path rules (pure; the platform is a parameter) ---------------------------
// Stored paths themselves are resolved by format::resolve_stored_path.

// An Asset's `file` as loaded: null when missing, null or "", else resolved
// and given the long-path prefix on Windows.
Json resolve_asset_file(const Json& file, const std::string& folder, const std::string& project_root, core::Os os);

}  // namespace dorv::store
