/*
 * Reads a Container's folder and, when asked, the whole subtree, by load_entries and the walk's
 * private constructor calling each other. The folder is opened and listed once, and its resource
 * file, scripts and entries are then read through that one handle. A shared vector of folder
 * identities grows and shrinks with the descent, so a link back up the tree is recognised. Errors
 * of the Container being read are thrown, while those of a child or Asset are caught one level up
 * in load_entries and recorded there.
 */
#include "controller/parser/container.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

#include "controller/dorv_error.hpp"
#include "controller/json_file.hpp"
#include "controller/lower_case.hpp"
#include "controller/parser/walk.hpp"
#include "controller/resource_files.hpp"
#include "core/errors.hpp"
#include "core/json.hpp"
#include "core/paths.hpp"
#include "format/folder_listing.hpp"
#include "format/names.hpp"
#include "format/open_folder.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;
using core::Json;

namespace {

// A name that is not a string sorts by its JSON text: 12 as "12", null as "null".
std::string sort_key(const Json& name) {
  const std::string text = name.is_string() ? name.get<std::string>() : name.dump();
  return unicode_lower(text);
}

// Folders held open at once along a deep tree; below, sub-folders are opened by path.
constexpr std::size_t held_open_depth = 128;

// `chain` with one more folder while a subtree is walked.
struct ChainLink {
  ChainLink(std::vector<format::FolderIdentity>& chain, const format::FolderIdentity& folder) : chain(chain) {
    chain.push_back(folder);
  }
  // Runs also when a child's constructor throws, so the next sibling finds the chain as it was.
  ~ChainLink() { chain.pop_back(); }
  // A copy would pop the chain a second time.
  ChainLink(const ChainLink&) = delete;
  ChainLink& operator=(const ChainLink&) = delete;
  std::vector<format::FolderIdentity>& chain;
};

}  // namespace

Container::Container(std::string id, bool with_children)
    : StandardResource(std::move(id), Unread{}), children_flag_(with_children) {
  // A new object has no parent yet, so with null no folders above it are collected for the link
  // check.
  read_folder(with_children, nullptr);
}

Container::Container(std::string id, const std::vector<std::string>& ancestor_ids)
    : StandardResource(std::move(id), Unread{}), children_flag_(true) {
  read_folder(true, &ancestor_ids);
}

std::shared_ptr<Container> Container::read_detached(std::string id, const std::vector<std::string>& ancestor_ids) {
  // std::make_shared cannot reach the private constructor.
  return std::shared_ptr<Container>(new Container(std::move(id), ancestor_ids));
}

void Container::read_folder(bool with_children, const std::vector<std::string>* ancestor_ids) {
  if (kind_of_file_name(id())) {
    // Reading comes before the kind check, so a file that cannot be parsed reports that error and
    // not "is not a Container.".
    read_resource();  // a resource file's name, never a Container folder
    require_container();
  }
  OpenedResource opened = open_resource(id());
  read_resource(opened.folder, opened.kind, opened.listing.has_notes_folder);
  if (opened.kind != Resource::container) throw DorvError(id() + " is not a Container.");
  load_scripts(opened.folder, opened.listing);
  std::vector<format::FolderIdentity> chain = chain_from_here(opened.folder, ancestor_ids);
  load_entries(opened.folder, opened.listing, with_children, /*keep_children=*/false, chain);
}

// Unlike read_folder, takes the folder already opened and probed by the parent's load_entries. The
// parent link is still null here, so `chain` is the only record of the folders above.
Container::Container(std::string id, format::OpenFolder& folder, const format::FolderListing& listing,
                     std::vector<format::FolderIdentity>& chain)
    : StandardResource(std::move(id), Unread{}), children_flag_(true) {
  read_resource(folder, Resource::container, listing.has_notes_folder);
  load_scripts(folder, listing);
  // Must precede load_entries: a link below that leads to this very folder is found only if its
  // identity is in the chain.
  ChainLink here(chain, folder.identity());
  // The chain counts this folder too, so 128 entries still keep the handle and the 129th releases
  // it. This bounds the open handles in a deep tree.
  if (chain.size() > held_open_depth) folder.release();
  load_entries(folder, listing, /*with_children=*/true, /*keep_children=*/false, chain);
}

Container::Container(std::string id, ReadFailure failure)
    : StandardResource(std::move(id), Unread{}), children_flag_(true), failure_(std::move(failure)) {}

std::shared_ptr<Container> Container::unreadable(std::string id, ReadFailure failure) {
  return std::shared_ptr<Container>(new Container(std::move(id), std::move(failure)));
}

// Parent links are raw pointers, so an object that outlives this Container would otherwise point
// at freed memory.
Container::~Container() {
  for (const auto& child : children) child->set_parent(nullptr);
  for (const auto& asset : assets) asset->set_parent(nullptr);
}

void Container::require_container() const {
  if (folder_resource_kind(id()) != Resource::container) throw DorvError(id() + " is not a Container.");
}

// Identities are compared instead of paths because a link has a path of its own. Without
// `ancestor_ids` the parent links are followed upwards, which gives the same nearest-first order:
// for c inside b inside a, `above` is b, a. This folder is added last.
std::vector<format::FolderIdentity> Container::chain_from_here(const format::OpenFolder& folder,
                                                               const std::vector<std::string>* ancestor_ids) const {
  std::vector<std::string> above;
  if (ancestor_ids != nullptr) {
    above = *ancestor_ids;
  } else {
    for (const Container* up = parent(); up; up = up->parent()) above.push_back(up->id());
  }
  std::vector<format::FolderIdentity> chain = folder_chain(above);
  chain.push_back(folder.identity());
  return chain;
}

// Leaves the resource file alone: name, tags, metadata and notes stay as last read. The view has
// to go because it holds copies of the scripts and ids.
void Container::load(bool with_children) {
  forget_view();
  children_flag_ = with_children;
  format::OpenFolder folder = open_folder(id());
  const format::FolderListing listing = folder.list();
  load_scripts(folder, listing);
  std::vector<format::FolderIdentity> chain = chain_from_here(folder);
  load_entries(folder, listing, with_children, /*keep_children=*/false, chain);
}

void Container::load_scripts(const format::OpenFolder& folder, const format::FolderListing& listing) {
  // Reset first, so that the early returns leave an empty array and not the scripts of an earlier
  // read.
  scripts = Json::array();
  if (!listing.has_scripts_file) return;
  const std::string file = core::utf8_from_path(core::path_from_utf8(id()) / format::scripts_file_name);
  std::string text;
  try {
    text = folder.read(format::scripts_file_name);
  } catch (const std::system_error& error) {
    // Listed, but nothing to read there (a dangling link): no scripts.
    if (error.code() == std::errc::no_such_file_or_directory) return;
    throw;
  }
  scripts = parse_json_text(text, file, /*prefix=*/false);
}

// Assets are rebuilt on each call, while child objects survive only with `keep_children`. Old
// objects are detached before they are dropped.
void Container::load_entries(format::OpenFolder& folder, const format::FolderListing& listing, bool with_children,
                             bool keep_children, std::vector<format::FolderIdentity>& chain) {
  // Dropped objects that someone still holds must not point back here.
  for (const auto& asset : assets) asset->set_parent(nullptr);
  assets.clear();
  unreadable_assets.clear();
  std::set<std::string> kept;
  if (keep_children) {
    for (const auto& child : children) kept.insert(child->id());
  } else {
    for (const auto& child : children) child->set_parent(nullptr);
    children.clear();
    child_paths.clear();
  }
  // Ids below this one, joined as a path library joins them.
  const std::string prefix = core::utf8_from_path(core::path_from_utf8(id()) / "");
  for (const std::string& name : listing.folders) {
    const std::string path = prefix + name;
    // Kept children are matched by id before the folder is opened, so an unreadable one also stays
    // as it is until it is reloaded itself or the subtree is rebuilt.
    if (kept.count(path)) continue;
    format::FolderListing probe;
    std::optional<std::error_code> failed;
    // Three outcomes: an opened folder with `probe` filled, nothing with `failed` set (an error),
    // or nothing with `failed` empty (the folder is gone). Exceptions other than filesystem_error
    // pass through and end the whole read.
    std::optional<format::OpenFolder> sub = [&]() -> std::optional<format::OpenFolder> {
      try {
        std::optional<format::OpenFolder> opened = folder.sub(name);
        if (opened) probe = opened->probe(format::ObjectFileTest::regular_file);
        return opened;
      } catch (const fs::filesystem_error& error) {
        failed = error.code();
        return std::nullopt;
      }
    }();
    if (failed) {
      // What it holds cannot be told: shown as the Container it may be.
      if (with_children) {
        // read_failure() takes the error code from this exception and words it as "cannot be read
        // (...)".
        const fs::filesystem_error status("status", core::path_from_utf8(path) / format::container_file_name, *failed);
        add_child(Container::unreadable(path, controller::read_failure(path, status)));
      }
      continue;
    }
    if (!sub) continue;  // gone since the listing
    if (probe.object_file_count() == 2) {
      // Both resource files: shown as the Container it may be meant to be.
      if (with_children) {
        // read_failure() recognises this case by the exact message text, so both places must
        // change together.
        add_child(Container::unreadable(
            path, controller::read_failure(path, DorvError("More than one resource type found."))));
      }
      continue;
    }
    if (probe.has_container_file) {
      // Loaded as paths, the child's files are not read and nothing descends, so the link check
      // below is not needed.
      if (!with_children) {
        child_paths.push_back(path);
        continue;
      }
      // A link back up the tree would repeat it without end.
      if (std::find(chain.begin(), chain.end(), sub->identity()) != chain.end()) continue;
      std::shared_ptr<Container> child;
      // Catches errors from the child's own resource file and scripts. Those of its children were
      // already caught one level deeper, so one bad folder does not discard its siblings.
      try {
        child = std::shared_ptr<Container>(new Container(path, *sub, probe, chain));
      } catch (const std::exception& error) {
        child = Container::unreadable(path, controller::read_failure(path, error));
      }
      add_child(std::move(child));
    } else if (probe.has_asset_file) {
      // A throwing constructor leaves `assets` untouched, and the folder goes to
      // `unreadable_assets` instead. Folders inside an Asset are not walked.
      try {
        assets.push_back(std::shared_ptr<Asset>(new Asset(path, *sub, probe.has_notes_folder)));
        assets.back()->set_parent(this);
      } catch (const std::exception& error) {
        unreadable_assets.push_back(controller::read_failure(path, error));
      }
    }
  }
  // Names differing only in case, such as "B" and "b", have equal keys and keep the order of the
  // listing. Children are not sorted here: they stay in listing order, with new ones after any
  // kept ones.
  std::stable_sort(assets.begin(), assets.end(),
                   [](const auto& a, const auto& b) { return sort_key(a->name) < sort_key(b->name); });
}

void Container::add_child(std::shared_ptr<Container> child) {
  children.push_back(std::move(child));
  children.back()->set_parent(this);
}

void Container::reload(bool with_children) {
  failure_.reset();
  if (kind_of_file_name(id())) {
    read_resource();
    require_container();
  }
  OpenedResource opened = open_resource(id());
  read_resource(opened.folder, opened.kind, opened.listing.has_notes_folder);
  if (opened.kind != Resource::container) throw DorvError(id() + " is not a Container.");
  std::vector<format::FolderIdentity> chain = chain_from_here(opened.folder);
  // `children_flag_` is passed on unchanged, so a Container loaded as paths stays that way even
  // after reload(true).
  if (!children_flag_ || with_children) {
    forget_view();
    load_scripts(opened.folder, opened.listing);
    load_entries(opened.folder, opened.listing, children_flag_, /*keep_children=*/false, chain);
    return;
  }
  // No forget_view() is needed on this branch: read_resource() has already dropped the view while
  // clearing the fields.
  load_scripts(opened.folder, opened.listing);
  load_entries(opened.folder, opened.listing, /*with_children=*/true, /*keep_children=*/true, chain);
}

void Container::replace_child(std::size_t position, std::shared_ptr<Container> child) {
  // Both checks come before any change, so a refused call leaves the tree as it was.
  if (!children_flag_) throw core::IndexError("Children of " + id() + " are not loaded");
  if (position >= children.size() || !child) throw core::IndexError("list index out of range");
  forget_view();
  // Detaching first and linking last also gives the right parent when `child` is the very object
  // already at `position`.
  children[position]->set_parent(nullptr);
  children[position] = std::move(child);
  children[position]->set_parent(this);
  children[position]->forget_view();  // a view made while detached names no parent
}

// Positions {2, 0} lead to the first child of this Container's third child. The loaded flag is
// checked at each level, since every Container carries its own.
Container& Container::descendant_from_path(const std::vector<std::size_t>& positions) {
  Container* current = this;
  for (std::size_t position : positions) {
    if (!current->children_flag_) throw core::IndexError("Children of " + current->id() + " are not loaded");
    if (position >= current->children.size()) throw core::IndexError("list index out of range");
    current = current->children[position].get();
  }
  return *current;
}

// Unreadable children appear by id like the others, but unreadable Assets are absent. Only ids are
// stored, so a change deeper in a child does not make this view stale.
Json Container::make_view() const {
  Json view = StandardResource::make_view();
  Json child_view = Json::array();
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
