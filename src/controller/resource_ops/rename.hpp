#pragma once
// Renaming a resource folder without breaking the project: every stored path
// that reaches into the folder by its name (an Asset's `file`, a script in a
// `_scripts.json`, anywhere in the project and in any form) is rewritten to
// the new name in the same operation.
#include <string>
#include <vector>

#include "core/json.hpp"

namespace dorv::controller {

// One stored value that a rename changes.
struct StoredPathChange {
  std::string file;     // the project file holding it, where it is before the rename
  std::string stored;   // as stored
  std::string updated;  // as it is stored after the rename
};

// A folder rename and what it changes.
struct FolderRename {
  std::string folder;  // as it is
  std::string target;  // the new path, beside it
  std::string root;    // the project root the paths are read against
  std::vector<StoredPathChange> changes;
  // Project files that could not be read, so were not looked into.
  std::vector<std::string> unreadable;

  // The files that change, each once, in the order of `changes`.
  std::vector<std::string> files() const;
  // Where `path` is after the rename.
  std::string after(const std::string& path) const;
};

struct FolderRenameOptions {
  std::string root;  // the project root; empty: the one the folder belongs to
  // Laid over the folder's own object file in the same operation.
  core::Json own = core::Json::object();
  // Refuses and plans as the rename would, and changes nothing.
  bool dry_run = false;
};

// DorvError "{parent}/{name}: {reason}." unless `name` is a folder name the
// project would load as named: not empty, "." or "..", no separator or
// character the platform refuses, no white space at either end, no leading
// dot, not one of the project's own names.
void refuse_invalid_folder_name(const std::string& parent, const std::string& name);

// What renaming `folder` to `new_name` would change, read from the disk now;
// nothing is written. The project is the one under `root`, or the one the
// folder belongs to when `root` is empty. A stored path is read by the
// loader's rule, as scripts and `dorv check` read it.
FolderRename plan_folder_rename(const std::string& folder, const std::string& new_name, const std::string& root = "");

// Renames `folder` to `new_name` and rewrites the stored paths that lead into
// it, as one operation under the project's edit lock: planned again under the
// lock, each changed file written atomically with only those values changed
// (keys, their order and every other value as stored). Refused before
// anything changes (DorvError naming the path): an invalid name, a target
// that exists, a folder that is no Container or Asset. On any failure, files
// already written are written back and the folder renamed back, and the
// error goes on.
FolderRename rename_folder_updating_paths(const std::string& folder, const std::string& new_name,
                                          const FolderRenameOptions& options = {});

}  // namespace dorv::controller
