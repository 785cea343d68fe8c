#pragma once
// An exclusive advisory lock on a lock file, held for one scope, so that
// processes that change the same files one after the other see each other's
// changes. Waits for the lock. A thread that already holds the lock on the
// same file takes it again without waiting (nested operations).
#include <filesystem>

namespace dorv::core {

class FileLock {
 public:
  // Creates the lock file (not its folder) when missing. OsError naming the
  // file when it can neither be opened nor locked.
  explicit FileLock(const std::filesystem::path& file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::filesystem::path file_;
};

}  // namespace dorv::core
