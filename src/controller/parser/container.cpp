/*
 * Builds a tree of containers and assets from a folder and its subfolders. Constructing a
 * container with children constructs those below it in turn, so one call loads the whole subtree;
 * without children, only their paths are noted. A folder that cannot be read becomes a placeholder
 * or a recorded failure, so its siblings still load. Parents own children and assets through
 * shared pointers, and these point back with plain pointers that must be cleared when the link
 * ends.
 */
#include "controller/parser/container.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "controller/dorv_error.hpp"
#include "controller/json_file.hpp"
#include "controller/lower_case.hpp"
#include "controller/resource_files.hpp"
#include "core/json.hpp"
#include "core/paths.hpp"
#include "format/names.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;
using core::Json;

namespace {

std::string sort_key(const Json& name) {
  // A name that is not text sorts by its JSON form, so null sorts as "null".
  const std::string text = name.is_string() ? name.get<std::string>() : name.dump();
  return unicode_lower(text);
}

}  // namespace

Container::Container(std::string id, bool with_children)
    : StandardResource(std::move(id)), children_flag_(with_children) {
  require_container();
  load(with_children);
}

// Keeps the failure without loading anything. The children flag is set although the list is empty,
// so a later reload looks for children.
Container::Container(std::string id, ReadFailure failure)
    : StandardResource(std::move(id), Unread{}), children_flag_(true), failure_(std::move(failure)) {}

std::shared_ptr<Container> Container::unreadable(std::string id, ReadFailure failure) {
  return std::shared_ptr<Container>(new Container(std::move(id), std::move(failure)));
}

Container::~Container() {
  // Someone else may still hold a child or asset, whose parent pointer would otherwise dangle.
  for (const auto& child : children) child->set_parent(nullptr);
  for (const auto& asset : assets) asset->set_parent(nullptr);
}

void Container::require_container() const {
  if (folder_resource_kind(id()) != Resource::container) throw DorvError(id() + " is not a Container.");
}

void Container::load(bool with_children) {
  forget_view();
  children_flag_ = with_children;
  load_scripts();
  load_entries(with_children, /*keep_children=*/false);
}

void Container::load_scripts() {
  // Starting from an empty list means that a scripts file deleted since the last load leaves no
  // old entries.
  scripts = Json::array();
  const fs::path file = core::path_from_utf8(id()) / format::scripts_file_name;
  if (fs::exists(file)) scripts = parse_json_text(core::read_file(file), core::utf8_from_path(file), /*prefix=*/false);
}

void Container::load_entries(bool with_children, bool keep_children) {
  // Dropped objects that someone still holds must not point back here.
  for (const auto& asset : assets) asset->set_parent(nullptr);
  assets.clear();
  unreadable_assets.clear();
  std::set<std::string> kept;
  if (keep_children) {
    // Children already loaded keep their objects and state; only folders whose path is not in this
    // set are added.
    for (const auto& child : children) kept.insert(child->id());
  } else {
    for (const auto& child : children) child->set_parent(nullptr);
    children.clear();
    child_paths.clear();
  }
  for (const auto& entry : fs::directory_iterator(core::path_from_utf8(id()))) {
    const std::string path = core::utf8_from_path(entry.path());
    std::optional<Resource> kind;
    try {
      kind = folder_resource_kind(path);
    } catch (const std::exception& error) {
      // Both resource files: shown as the Container it may be meant to be.
      if (with_children && !kept.count(path))
        add_child(Container::unreadable(path, controller::read_failure(path, error)));
      continue;
    }
    if (kind == Resource::container) {
      if (!with_children) {
        child_paths.push_back(path);
      } else if (!kept.count(path)) {
        std::shared_ptr<Container> child;
        try {
          child = std::make_shared<Container>(path, true);
        } catch (const std::exception& error) {
          // A failure in the child's own folder stops here, so the parent and the other children
          // stay usable.
          child = Container::unreadable(path, controller::read_failure(path, error));
        }
        add_child(std::move(child));
      }
    } else if (kind == Resource::asset) {
      try {
        // The asset is constructed before it is added, so one that throws leaves no entry in the
        // list.
        assets.push_back(std::make_shared<Asset>(path));
        assets.back()->set_parent(this);
      } catch (const std::exception& error) {
        unreadable_assets.push_back(controller::read_failure(path, error));
      }
    }
  }
  // Directory order is unspecified, so assets are sorted by lower-case name; equal names stay in
  // the order found. Children are not sorted.
  std::stable_sort(assets.begin(), assets.end(),
                   [](const auto& a, const auto& b) { return sort_key(a->name) < sort_key(b->name); });
}

void Container::add_child(std::shared_ptr<Container> child) {
  children.push_back(std::move(child));
  children.back()->set_parent(this);
}

void Container::reload(bool with_children) {
  failure_.reset();
  read_resource();
  require_container();
  // A full load keeps the current children mode, so passing true does not load children into a
  // container made without them. Otherwise scripts and assets are read again and loaded children
  // stay.
  if (!children_flag_ || with_children) {
    load(children_flag_);
    return;
  }
  load_scripts();
  load_entries(/*with_children=*/true, /*keep_children=*/true);
}

Container& Container::descendant_from_path(const std::vector<std::size_t>& positions) {
  // Positions {1, 0} lead to the first child of the second child, and an empty list gives this
  // container. The reference stays valid only while the tree keeps that child.
  Container* current = this;
  for (std::size_t position : positions) {
    if (!current->children_flag_) throw core::IndexError("Children of " + current->id() + " are not loaded");
    if (position >= current->children.size()) throw core::IndexError("list index out of range");
    current = current->children[position].get();
  }
  return *current;
}

Json Container::make_view() const {
  Json view = StandardResource::make_view();
  Json child_view = Json::array();
  // Both modes list the children as paths, so the view has the same shape whether or not they are
  // loaded.
  if (children_flag_) {
    for (const auto& child : children) child_view.push_back(child->id());
  } else {
    for (const auto& path : child_paths) child_view.push_back(path);
  }
  Json asset_view = Json::array();
  for (const auto& asset : assets) asset_view.push_back(asset->id());
  view["children"] = child_view;
  view["assets"] = asset_view;
  view["scripts"] = scripts;
  return view;
}

}  // namespace dorv::controller
