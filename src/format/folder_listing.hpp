#pragma once
// One listing of a folder gives everything a walk of the project needs from
// it: which object files it holds, whether it has notes and scripts, and its
// sub-folders. The store's loader and the desktop's parser both walk with it.
//
// A folder whose content cannot be known (no permission, a path past the
// platform's length limit) is an error naming it, never an empty folder:
// whether it holds a resource cannot be told.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "format/probe.hpp"

namespace dorv::format {

// Paths are kept as plain text: a path object holds one allocation per
// component, and the listings along a deep tree's path are alive together.
struct FolderListing {
  std::string folder;
  bool has_container_file = false;
  bool has_asset_file = false;
  bool has_scripts_file = false;
  bool has_notes_folder = false;
  // Names of the sub-folders (links to folders included) in listing order.
  std::vector<std::string> folders;

  int object_file_count() const { return int(has_container_file) + int(has_asset_file); }
  // "_container.json" or "_asset.json"; DorvError naming the folder unless exactly one is present.
  std::string object_file() const;
};

FolderListing list_folder(const std::filesystem::path& folder);

// The folder's object files as `test` counts them; an error naming the
// folder when it cannot be looked into.
ObjectFiles object_files_in(const std::filesystem::path& folder, ObjectFileTest test = ObjectFileTest::any_entry);

// What a walk needs of a sub-folder with the fewest file-system calls: its
// object files as `test` counts them; a full listing for a Container; the
// notes folder of an Asset.
FolderListing probe_folder(const std::filesystem::path& folder, ObjectFileTest test = ObjectFileTest::any_entry);

// The real folder a path leads to (links followed): a walk tells by it a
// folder it reached before (through a link, or a link back up the tree).
struct FolderIdentity {
  std::uintmax_t device = 0;
  std::uintmax_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};
struct FolderIdentityHash {
  std::size_t operator()(const FolderIdentity& id) const {
    return std::hash<std::uintmax_t>()(id.inode * 31 + id.device);
  }
};
FolderIdentity folder_identity(const std::filesystem::path& folder);

// The refusal for a folder with no or two object files:
// "{count} object file(s) found. Must have one and only one: {folder}".
[[noreturn]] void throw_object_file_count(int count, const std::filesystem::path& folder);

}  // namespace dorv::format
