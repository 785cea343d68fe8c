#pragma once
// An exclusive advisory lock on a lock file, held for one scope, so that
// processes that change the same files one after the other see each other's
// changes. The holder writes its process id into the file, so one that waits
// can say for whom. A thread that already holds the lock on the same file
// takes it again without waiting (nested operations).
#include <filesystem>
#include <functional>

namespace dorv::core {

// What happens while another process holds the lock.
struct LockWaiting {
  // Called when the lock is taken, with the process id its holder wrote (0
  // when unknown); throws to give up at once instead of waiting.
  std::function<void(long holder)> busy;
  // Called once when the lock is still taken after about a second.
  std::function<void(long holder)> still_busy;
};

class FileLock {
 public:
  // Creates the lock file (not its folder) when missing. OsError naming the
  // file when it can neither be opened nor locked.
  explicit FileLock(const std::filesystem::path& file);
  // The lock file as `open` opens it (a descriptor open for reading and
  // writing, or an exception, which goes to the caller); `file` names it.
  FileLock(const std::filesystem::path& file, const std::function<int()>& open, const LockWaiting& waiting = {});
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::filesystem::path file_;
};

}  // namespace dorv::core
