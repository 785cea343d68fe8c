#pragma once
// Copies and moves that keep what a user would expect of them: file times and
// permission bits travel with the content, holes of sparse files stay holes,
// and a copy lands at its target only when complete (built under a hidden
// temporary name beside it, then renamed), so a failure, a full disk or a
// stop request (core::DeferredSignals) leaves nothing at the target.
#include <filesystem>

namespace dorv::controller {

// Copies one file (the target must not exist) with its permission bits and
// its access and modification times. A missing source is the file system's
// not-found error.
void copy_file_keeping_times(const std::filesystem::path& source, const std::filesystem::path& target);

// Copies a folder tree into `target` (which must not exist): files as above,
// symbolic links as links, folder times kept too.
void copy_tree_keeping_times(const std::filesystem::path& source, const std::filesystem::path& target);

// Either of the two, after what `source` is.
void copy_path(const std::filesystem::path& source, const std::filesystem::path& target);

// Renames; across file systems, copies completely instead and returns true:
// the source is then still there, for the caller to remove once the copy is
// in use. Any other failure of the rename is thrown.
bool rename_or_copy(const std::filesystem::path& source, const std::filesystem::path& target);

// rename_or_copy, then the source of a copy removed.
void move_path(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace dorv::controller
