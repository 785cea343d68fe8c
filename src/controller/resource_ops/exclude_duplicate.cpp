/*
 * Excludes a Container folder from the project, or copies one beside itself. Exclusion first
 * checks where the folder really lies, then either hands it to the trash or renames the Container
 * file and after it the folder, each to the first free numbered name. Duplication reads the stored
 * properties, derives the new id from the changed name, copies the tree, and only then rewrites
 * the copy's own resource file. Asset folders are pruned last, from the copy alone.
 */
#include "controller/resource_ops/exclude_duplicate.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "controller/dorv_error.hpp"
#include "controller/paths.hpp"
#include "controller/resource_files.hpp"
#include "controller/resource_ops/classify.hpp"
#include "controller/resource_ops/create.hpp"
#include "controller/resource_ops/file_copy.hpp"
#include "controller/resource_ops/ids.hpp"
#include "controller/resource_ops/reading.hpp"
#include "controller/resource_ops/trash.hpp"
#include "core/paths.hpp"
#include "format/edit_lock.hpp"

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace dorv::controller {

namespace fs = std::filesystem;
using core::Json;

namespace {

// Renames without ever replacing what is at `to`; false when something is.
bool rename_no_replace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
  // The kernel checks and renames in one step here, so a name another process takes at the last
  // moment is not overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  // EINVAL and ENOSYS mean the flag or the call is unsupported, so control falls through to the
  // separate check below.
  if (errno != EINVAL && errno != ENOSYS)
    throw fs::filesystem_error("cannot rename", from, to, std::error_code(errno, std::generic_category()));
#endif
  std::error_code ignored;
  // The link itself is examined, so a dangling link also counts as a taken name.
  if (fs::exists(fs::symlink_status(to, ignored))) return false;
  fs::rename(from, to);
  return true;
}

// `make(n)` for n = 0, 1, 2, ... until a rename to it succeeds; the name taken.
template <class Name>
fs::path rename_to_free_name(const fs::path& from, Name make) {
  for (unsigned long n = 0;; ++n) {
    const fs::path to = make(n);
    if (rename_no_replace(from, to)) return to;
  }
}

// Excluding goes through the project's own folders only: a Container reached
// through a symbolic link that leads outside the project belongs to another.
void refuse_outside_link(const std::string& id) {
  const fs::path folder = core::path_from_utf8(id);
  const fs::path root = format::project_root_of(folder);
  std::error_code error;
  const fs::path real = fs::canonical(folder, error);
  const fs::path real_root = fs::canonical(root, error);
  if (error) return;
  // Compared part by part, not as text: with the root /p/one, a folder /p/one-old differs at its
  // last part and counts as outside.
  if (std::mismatch(real_root.begin(), real_root.end(), real.begin(), real.end()).first == real_root.end()) return;
  fs::path link = root;
  for (const auto& part : folder.lexically_relative(root)) {
    link /= part;
    if (fs::is_symlink(fs::symlink_status(link, error))) break;
  }
  throw DorvError(core::utf8_from_path(link) + " is a symbolic link to " +
                  core::utf8_from_path(fs::read_symlink(link, error)) + ", outside the project " +
                  core::utf8_from_path(root) + ": only the project's own folders are excluded.");
}

// Below the top folder: every folder holding an Asset file goes, whole.
void remove_asset_folders(const fs::path& folder) {
  // Subfolders are listed before any is removed, so the iterator never runs over a changing
  // folder. Links to folders are left out, so the recursion stays within the tree.
  std::vector<fs::path> subfolders;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (fs::is_directory(entry.symlink_status())) subfolders.push_back(entry.path());
  }
  for (const auto& sub : subfolders) {
    if (fs::is_regular_file(sub / resource_file_name(Resource::asset))) fs::remove_all(sub);
    else remove_asset_folders(sub);
  }
}

}  // namespace

void exclude_tree(const std::string& id, bool delete_tree) {
  if (resource_type(id) != Resource::container) throw DorvError(id + " is not a Container.");
  refuse_outside_link(id);
  if (delete_tree) {
    move_to_trash(id);
    return;
  }
  const fs::path folder = core::path_from_utf8(id);
  // Names already taken (an earlier exclusion's file moved back in) are kept.
  const fs::path removed_file =
      rename_to_free_name(folder / resource_file_name(Resource::container), [&](unsigned long n) {
        return folder /
               (n == 0 ? std::string("_container-removed.json") : "_container-removed-" + std::to_string(n) + ".json");
      });
  // The Container file already has its new name here. If the folder cannot be renamed, the file
  // gets its old name back, and an error in doing so must not hide the first one.
  try {
    rename_to_free_name(folder, [&](unsigned long n) {
      return core::path_from_utf8(n == 0 ? id + "-removed" : id + "-removed-" + std::to_string(n));
    });
  } catch (...) {
    std::error_code ignored;
    fs::rename(removed_file, folder / resource_file_name(Resource::container), ignored);
    throw;
  }
}

std::string duplicate_tree(const std::string& root, bool remove_assets) {
  Json properties = parse_resource_file(join_path(root, resource_file_name(Resource::container)));
  if (!properties.is_object()) throw DorvError(root + " does not hold a Container object.");
  const Json name = properties.value("name", Json(nullptr));
  const std::string base = name.is_string() ? name.get<std::string>() : name.is_null() ? "" : name.dump();
  // Set before get_id, which works from these properties. "Plot" becomes "Plot (copy)", the number
  // 5 becomes "5 (copy)", and a missing name leaves just " (copy)".
  properties["name"] = base + " (copy)";
  const std::string id = get_id(parent_path(root), std::nullopt, properties);
  copy_tree_keeping_times(core::path_from_utf8(root), core::path_from_utf8(id));
  // Must follow the copy, which needs a free target and brings the old name along in the copied
  // file.
  to_container(id, properties);
  if (remove_assets) remove_asset_folders(core::path_from_utf8(id));
  return id;
}

}  // namespace dorv::controller
