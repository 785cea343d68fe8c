#pragma once
// One recording run at a time on a project: runs that keep ROOT/.dorv/state.json
// hold an advisory lock on ROOT/.dorv/run.lock while they run, which also
// holds the holder's process id. The lock goes with the process (also when it
// is killed); the file stays.
#include <cstdint>
#include <memory>
#include <string>

namespace dorv::analysis {

class RunLock {
 public:
  // ROOT/.dorv/run.lock
  static std::string file(const std::string& root);

  // The lock on `root`, or nothing when another run holds it. OsError naming
  // the file when it cannot be made.
  static std::unique_ptr<RunLock> try_take(const std::string& root);
  // Waits until the lock is free and takes it.
  static std::unique_ptr<RunLock> take(const std::string& root);

  // The process id written by the run that holds the lock on `root`; 0 when unknown.
  static long holder(const std::string& root);

  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  explicit RunLock(std::intptr_t handle) : handle_(handle) {}
  static std::unique_ptr<RunLock> open(const std::string& root, bool wait);
  std::intptr_t handle_;
};

}  // namespace dorv::analysis
