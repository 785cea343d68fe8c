#pragma once
// Before a save renames folders: the stored paths of the project that lead
// into them (other Assets' data files, listed scripts) would point nowhere
// after a plain rename, so the user is told and chooses.
#include <QString>
#include <string>
#include <vector>

#include "controller/resource_ops/rename.hpp"

class QWidget;

namespace dorv::desktop {

// A folder a save is about to rename, and its new path.
struct PendingRename {
  std::string folder;
  std::string target;
};

// The text of the question: how many stored paths in how many files, the
// first `listed` of them as "file: stored path" relative to each project
// root, the rest counted.
QString stored_paths_question(const std::vector<controller::FolderRename>& plans, std::size_t listed = 8);

// With no stored path leading into any of the folders: true at once. Else a
// message box asks, offering "Update them" (true: the save updates them in
// the same operation) or Cancel (false: nothing is saved).
bool confirm_stored_path_updates(QWidget* parent, const std::vector<PendingRename>& renames);

}  // namespace dorv::desktop
