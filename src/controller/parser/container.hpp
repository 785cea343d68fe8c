#pragma once
// A Container of the desktop's project tree with its Assets, scripts and,
// when loaded with children, its whole subtree. Children and Assets are
// shared (see standard_resource.hpp): keep their shared_ptr to hold one
// across a reload of this Container or an ancestor.
//
// One unreadable resource never hides the rest: a child Container that cannot
// be read (its file, its scripts, a folder holding both resource files)
// stands in `children` as an unreadable Container, with its read_failure()
// and nothing below it; an Asset that cannot be read is left out of `assets`
// and listed in `unreadable_assets`.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/parser/asset.hpp"
#include "controller/parser/read_failure.hpp"
#include "controller/parser/standard_resource.hpp"

namespace dorv::format {
class OpenFolder;
struct FolderListing;
struct FolderIdentity;
}  // namespace dorv::format

namespace dorv::controller {

class Container : public StandardResource {
 public:
  // Refuses a folder that is no Container with DorvError "{id} is not a Container.".
  explicit Container(std::string id, bool children = true);
  // Detaches the children and Assets that others still hold.
  ~Container() override;

  // Reads the Container `id` and its whole subtree apart from any tree, as
  // though below the Containers `ancestor_ids` (nearest first): a link back up
  // to one of them is left out as in a read of the whole project. It touches
  // no other object, so any thread may read it; its parent link stays null
  // until a Container takes it (replace_child). Throws what the constructor does.
  static std::shared_ptr<Container> read_detached(std::string id, const std::vector<std::string>& ancestor_ids);

  // A Container that could not be read: its id and why, nothing loaded.
  static std::shared_ptr<Container> unreadable(std::string id, ReadFailure failure);
  // Set only on an unreadable Container.
  const std::optional<ReadFailure>& read_failure() const { return failure_; }

  // Child Containers as objects (loaded with children) ...
  std::vector<std::shared_ptr<Container>> children;
  // ... or as folder paths (loaded without).
  std::vector<std::string> child_paths;
  // Assets directly inside, by lower-case name (stable).
  std::vector<std::shared_ptr<Asset>> assets;
  // `_scripts.json` as stored; empty when the file is missing.
  core::Json scripts = core::Json::array();
  // Asset folders directly inside whose files could not be read.
  std::vector<ReadFailure> unreadable_assets;

  bool children_loaded() const { return children_flag_; }

  // Re-reads scripts, children and Assets.
  void load(bool with_children = true);

  // Brings the object up to date with the disk (an unreadable one is read
  // again, and throws when it still cannot be). Loaded with paths: rebuilt
  // with paths. Loaded with objects: with `with_children` the whole subtree is
  // rebuilt; without, the kept children stay as they are and child folders
  // that none of them stands for are built and appended.
  void reload(bool with_children);
  void reload() override { reload(false); }

  // Puts `child` in place of the child at `position` and links it to this
  // Container, so what it inherits resolves through here again; the child
  // it replaces is detached. Out of range, or children loaded as paths:
  // std::out_of_range.
  void replace_child(std::size_t position, std::shared_ptr<Container> child);

  // The child at each position in turn; an empty list gives this Container.
  // Out of range, or children loaded as paths: std::out_of_range.
  Container& descendant_from_path(const std::vector<std::size_t>& positions);

 protected:
  // The resource's view, then children (ids or paths), assets (ids), scripts.
  core::Json make_view() const override;

 private:
  Container(std::string id, ReadFailure failure);
  // The whole subtree, the folders above taken from `ancestor_ids` rather
  // than the parent links.
  Container(std::string id, const std::vector<std::string>& ancestor_ids);
  // Reads this Container's folder; `ancestor_ids` as read_detached takes
  // them, or null for the parent links.
  void read_folder(bool with_children, const std::vector<std::string>* ancestor_ids);
  // A child reached by the walk: `folder` opened and listed, `chain` the real
  // folders above it.
  Container(std::string id, format::OpenFolder& folder, const format::FolderListing& listing,
            std::vector<format::FolderIdentity>& chain);
  void require_container() const;
  void load_scripts(const format::OpenFolder& folder, const format::FolderListing& listing);
  // Walks the folder; `keep_children` leaves existing child objects in place
  // and adds only folders none of them stands for.
  void load_entries(format::OpenFolder& folder, const format::FolderListing& listing, bool with_children,
                    bool keep_children, std::vector<format::FolderIdentity>& chain);
  // The real folders of this Container and the ones above it.
  std::vector<format::FolderIdentity> chain_from_here(const format::OpenFolder& folder,
                                                      const std::vector<std::string>* ancestor_ids = nullptr) const;
  void add_child(std::shared_ptr<Container> child);

  bool children_flag_;
  std::optional<ReadFailure> failure_;
};

}  // namespace dorv::controller
