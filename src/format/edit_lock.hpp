#pragma once
// Every read-modify-write of a project's files (object files, scripts files)
// holds the project's edit lock, so editors in several processes (the command
// line, scripts, the desktop) all land instead of overwriting each other. The
// lock file lies in the root's state folder, which no reader takes for
// project content.
#include <filesystem>
#include <optional>

#include "core/file_lock.hpp"

namespace dorv::format {

// The project root that a folder belongs to, by the loader's rule: outward
// from the folder while each parent holds exactly one object file.
std::filesystem::path project_root_of(const std::filesystem::path& folder);

// ROOT/.dorv/edit.lock
std::filesystem::path edit_lock_file(const std::filesystem::path& root);

class EditLock {
 public:
  // Locks the project of `folder` (waits for the lock). A project whose root
  // cannot be written gets no lock: its writes fail on their own.
  explicit EditLock(const std::filesystem::path& folder);

 private:
  std::optional<core::FileLock> lock_;
};

}  // namespace dorv::format
