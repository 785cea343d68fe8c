/*
 * Takes an exclusive lock by opening the lock file and locking its descriptor. Constructor and
 * destructor meet in the thread-local map `held`: the first scope on a path opens and locks, the
 * last one closes. A FileLock must therefore end on the thread that made it, where its entry is.
 */
#include "core/file_lock.hpp"

#include <fcntl.h>

#include <cerrno>
#include <map>

#include "core/errors.hpp"
#include "core/paths.hpp"

#ifdef _WIN32
#include <io.h>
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
  return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
#endif
}

bool lock(int fd) {
#ifdef _WIN32
  OVERLAPPED whole{};
  return LockFileEx(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole);
#else
  // A signal handler can cut the wait short with EINTR, which is no refusal, so the wait starts
  // again.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
#endif
}

void close_fd(int fd) {
#ifdef _WIN32
  ::_close(fd);
#else
  ::close(fd);  // closing releases the lock
#endif
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& file) : file_(file) {
  Held& entry = held[file_];
  if (entry.depth++ > 0) return;
  entry.fd = open_lock_file(file_);
  if (entry.fd < 0 || !lock(entry.fd)) {
    // Saved first, because closing the descriptor may change errno.
    const int error = errno;
    if (entry.fd >= 0) close_fd(entry.fd);
    // The depth is already 1 here; left in place, the entry would make the next scope believe it
    // holds the lock.
    held.erase(file_);
    throw OsError(error, "Could not lock " + utf8_from_path(file_));
  }
}

FileLock::~FileLock() {
  auto it = held.find(file_);
  if (it == held.end() || --it->second.depth > 0) return;
  close_fd(it->second.fd);
  held.erase(it);
}

}  // namespace dorv::core
