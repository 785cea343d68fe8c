#pragma once
// A Container of the desktop's project tree with its Assets, scripts and,
// when loaded with children, its whole subtree. Children and Assets are
// shared (see standard_resource.hpp): keep their shared_ptr to hold one
// across a reload of this Container or an ancestor.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "controller/parser/asset.hpp"
#include "controller/parser/standard_resource.hpp"

namespace dorv::controller {

class Container : public StandardResource {
 public:
  // Refuses a folder that is no Container with DorvError "{id} is not a Container.".
  explicit Container(std::string id, bool children = true);
  // Detaches the children and Assets that others still hold.
  ~Container() override;

  // Child Containers as objects (loaded with children) ...
  std::vector<std::shared_ptr<Container>> children;
  // ... or as folder paths (loaded without).
  std::vector<std::string> child_paths;
  // Assets directly inside, by lower-case name (stable).
  std::vector<std::shared_ptr<Asset>> assets;
  // `_scripts.json` as stored; empty when the file is missing.
  core::Json scripts = core::Json::array();

  bool children_loaded() const { return children_flag_; }

  // Re-reads scripts, children and Assets.
  void load(bool with_children = true);

  // Brings the object up to date with the disk. Loaded with paths: rebuilt
  // with paths. Loaded with objects: with `with_children` the whole subtree is
  // rebuilt; without, the kept children stay as they are and child folders
  // that none of them stands for are built and appended.
  void reload(bool with_children);
  void reload() override { reload(false); }

  // The child at each position in turn; an empty list gives this Container.
  // Out of range, or children loaded as paths: std::out_of_range.
  Container& descendant_from_path(const std::vector<std::size_t>& positions);

 protected:
  // The resource's view, then children (ids or paths), assets (ids), scripts.
  core::Json make_view() const override;

 private:
  void require_container() const;
  void load_scripts();
  // Walks the folder; `keep_children` leaves existing child objects in place
  // and adds only folders none of them stands for.
  void load_entries(bool with_children, bool keep_children);

  bool children_flag_;
};

}  // namespace dorv::controller
