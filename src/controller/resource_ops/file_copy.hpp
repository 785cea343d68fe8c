#pragma once
// Copies and moves that keep what a user would expect of them: file times and
// permission bits travel with the content.
#include <filesystem>

namespace dorv::controller {

// Copies one file (the target must not exist) with its permission bits and
// its access and modification times.
void copy_file_keeping_times(const std::filesystem::path& source, const std::filesystem::path& target);

// Copies a folder tree into `target` (which must not exist): files as above,
// symbolic links as links, folder times kept too.
void copy_tree_keeping_times(const std::filesystem::path& source, const std::filesystem::path& target);

// Renames; where renaming fails (another file system), copies and then
// removes the source.
void move_path(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace dorv::controller
