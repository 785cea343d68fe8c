#pragma once
// Every read-modify-write of a project's files (object files, scripts files)
// holds the project's edit lock, so editors in several processes (the command
// line, scripts, the desktop) all land instead of overwriting each other. The
// lock file lies in the root's state folder, which no reader takes for
// project content, and holds the process id of the editor that holds it.
#include <filesystem>
#include <functional>
#include <optional>

#include "core/file_lock.hpp"

namespace dorv::format {

// The project root that a folder belongs to, by the loader's rule: outward
// from the folder while each parent holds exactly one object file.
std::filesystem::path project_root_of(const std::filesystem::path& folder);

// ROOT/.dorv/edit.lock
std::filesystem::path edit_lock_file(const std::filesystem::path& root);

// How the edit locks taken on a thread wait for another process's edit.
struct EditWaiting {
  // false: DorvError naming the root and the holder at once.
  bool wait = true;
  // Called once after about a second of waiting, with the root and the
  // holder's process id (0 when unknown).
  std::function<void(const std::filesystem::path& root, long holder)> notice;
};

// Sets how this thread's edit locks wait, for one scope.
class EditWaitingScope {
 public:
  explicit EditWaitingScope(EditWaiting waiting);
  ~EditWaitingScope();
  EditWaitingScope(const EditWaitingScope&) = delete;
  EditWaitingScope& operator=(const EditWaitingScope&) = delete;

 private:
  EditWaiting previous_;
};

class EditLock {
 public:
  // Locks the project of `folder` (waits for the lock, as EditWaitingScope
  // says). A lock that cannot be taken fails the edit: OsError naming the
  // lock file and the cause, DorvError when ROOT/.dorv is a link. Only when
  // the folder itself cannot be written either (a read-only project) does
  // the edit go on unlocked, so that its write fails with its own error.
  explicit EditLock(const std::filesystem::path& folder);

 private:
  std::optional<core::FileLock> lock_;
};

}  // namespace dorv::format
