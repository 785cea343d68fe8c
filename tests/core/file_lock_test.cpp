#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/file_lock.hpp"
#include "support/temp_folder.hpp"

namespace dorv::core {
namespace {

namespace fs = std::filesystem;

TEST(FileLock, ExcludesOtherThreadsAndProcessesAndNestsInOneThread) {
  const test::TempFolder folder("dorv_lock_test_");
  const fs::path file = folder.path() / "lock";
  std::atomic<bool> other_has_it{false};
  std::thread other;
  {
    FileLock outer(file);
    { FileLock nested(file); }  // the same thread again: no wait
    other = std::thread([&] {
      FileLock lock(file);
      other_has_it = true;
    });
    const pid_t child = ::fork();
    if (child == 0) {
      // Locked by the parent: a second process cannot have it now.
      const int fd = ::open(file.c_str(), O_RDWR);
      ::_exit(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(other_has_it) << "the nested scope's end released the lock";
  }
  other.join();  // gets it once the outer scope ended
  EXPECT_TRUE(other_has_it);
}

}  // namespace
}  // namespace dorv::core
