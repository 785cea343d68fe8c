#pragma once
// Taking a subtree out of the project, and copying one.
#include <string>

namespace dorv::controller {

// Moves a Container folder to the trash (`delete_tree`), or renames its
// "_container.json" to "_container-removed.json" and the folder to
// "{id}-removed" ("-removed-1", "-removed-2", ... when taken), so it stops
// being part of the project with all its files kept.
// DorvError "{id} is not a Container." for anything else.
void exclude_tree(const std::string& id, bool delete_tree = false);

// Copies a Container tree beside itself, named after its name + " (copy)",
// file times kept; with `remove_assets`, without its Asset folders. Returns
// the copy's id.
std::string duplicate_tree(const std::string& root, bool remove_assets = true);

}  // namespace dorv::controller
