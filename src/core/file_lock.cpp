/*
 * Takes an exclusive lock on a file for one scope, through flock or LockFileEx. The constructor
 * looks the path up in a per-thread table: the outermost scope opens the file, waits for the lock
 * and then writes the process id, while nested scopes just raise the depth. The destructor lowers
 * it and closes the descriptor at zero, so a FileLock must end on the thread that made it.
 */
#include "core/file_lock.hpp"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "core/errors.hpp"
#include "core/paths.hpp"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace dorv::core {

namespace {

struct Held {
  int fd = -1;
  int depth = 0;
};

// Two descriptors of one file in one process exclude each other, so a
// thread locks a file once and counts nested scopes.
thread_local std::map<std::filesystem::path, Held> held;

int open_lock_file(const std::filesystem::path& file) {
#ifdef _WIN32
  return ::_wopen(file.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
  return ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
}

enum class Locked { yes, busy, failed };

Locked lock(int fd, bool wait) {
#ifdef _WIN32
  // Past any process id text, so readers of the id are not blocked.
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFF0u;
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), flags, 0, 1, 0, &at)) return Locked::yes;
  const DWORD error = ::GetLastError();
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Locked::busy : Locked::failed;
#else
  // A signal can interrupt a waiting flock, which then starts over instead of failing.
  while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    if (errno == EWOULDBLOCK) return Locked::busy;
    if (errno != EINTR) return Locked::failed;
  }
  return Locked::yes;
#endif
}

long holder_of(int fd) {
  char text[32] = {};
#ifdef _WIN32
  ::_lseek(fd, 0, SEEK_SET);
  const int read = ::_read(fd, text, sizeof text - 1);
#else
  const ssize_t read = ::pread(fd, text, sizeof text - 1, 0);
#endif
  // An empty file, as a holder leaves it until its id is written, or a failed read gives 0.
  if (read <= 0) return 0;
  return std::strtol(text, nullptr, 10);
}

void write_holder(int fd) {
#ifdef _WIN32
  const std::string pid = std::to_string(::_getpid()) + "\n";
  ::_chsize(fd, 0);
  ::_lseek(fd, 0, SEEK_SET);
  [[maybe_unused]] const int written = ::_write(fd, pid.data(), unsigned(pid.size()));
#else
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Emptied first, or 42 written over 12345 would leave 45 on a second line.
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
#endif
}

void close_fd(int fd) {
#ifdef _WIN32
  ::_close(fd);
#else
  ::close(fd);  // closing releases the lock
#endif
}

// Waits for the lock on `fd`, telling `waiting` of another holder.
bool lock_waiting(int fd, const LockWaiting& waiting) {
  Locked locked = lock(fd, false);
  if (locked != Locked::busy) return locked == Locked::yes;
  if (waiting.busy) waiting.busy(holder_of(fd));
  if (waiting.still_busy) {
    // flock has no time limit, so the second is spent trying every 20 ms; only then does the
    // blocking call below take over.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (locked == Locked::busy && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      locked = lock(fd, false);
    }
    if (locked != Locked::busy) return locked == Locked::yes;
    waiting.still_busy(holder_of(fd));
  }
  return lock(fd, true) == Locked::yes;
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& file)
    : FileLock(
          file,
          [&file] {
            const int fd = open_lock_file(file);
            if (fd < 0) throw OsError(errno, "Could not lock " + utf8_from_path(file));
            return fd;
          },
          LockWaiting{}) {}

FileLock::FileLock(const std::filesystem::path& file, const std::function<int()>& open, const LockWaiting& waiting)
    : file_(file) {
  Held& entry = held[file_];
  // The first scope sees 0 and goes on; a nested one returns here without calling `open` or
  // `waiting`. The key is the path as given, so nested scopes must spell it alike.
  if (entry.depth++ > 0) return;
  try {
    entry.fd = open();
    if (!lock_waiting(entry.fd, waiting)) throw OsError(errno, "Could not lock " + utf8_from_path(file_));
  } catch (...) {
    // Still -1 when `open` itself threw. The entry has to go too, or the next scope on this thread
    // would find depth 1 and return without a lock.
    if (entry.fd >= 0) close_fd(entry.fd);
    held.erase(file_);
    throw;
  }
  write_holder(entry.fd);
}

FileLock::~FileLock() {
  auto it = held.find(file_);
  if (it == held.end() || --it->second.depth > 0) return;
  close_fd(it->second.fd);
  held.erase(it);
}

}  // namespace dorv::core
