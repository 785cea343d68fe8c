/*
 * Keeps recording runs apart with an exclusive lock on one file, held for as long as a RunLock
 * object lives. Both ways of taking it meet in open, which locks the file first and only then
 * replaces its text with this process's id. The destructor closes the handle, and that releases
 * the lock. A caller that was refused can ask holder, which reads the text without touching the
 * lock.
 */
#include "analysis/run_lock.hpp"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/errors.hpp"
#include "core/paths.hpp"
#include "core/state_folder.hpp"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace dorv::analysis {
namespace fs = std::filesystem;

std::string RunLock::file(const std::string& root) {
  return core::utf8_from_path(core::path_from_utf8(root) / ".dorv" / "run.lock");
}

std::unique_ptr<RunLock> RunLock::try_take(const std::string& root) { return open(root, false); }

std::unique_ptr<RunLock> RunLock::take(const std::string& root) { return open(root, true); }

#ifdef _WIN32
std::unique_ptr<RunLock> RunLock::open(const std::string& root, bool wait) {
  const fs::path path = core::path_from_utf8(file(root));
  const core::StateFolder state(path.parent_path());
  std::error_code ignored;
  if (fs::is_symlink(path, ignored)) {
    throw core::DorvError(file(root) + " is a link: Dorv writes its own files there only in place, never through a link.");
  }
  HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw core::OsError(static_cast<int>(::GetLastError()), "Cannot open " + file(root));
  }
  // The lock covers a range past any pid text, so readers of the pid are not blocked.
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFF0u;
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (!::LockFileEx(handle, flags, 0, 1, 0, &at)) {
    // Taken before CloseHandle, which may set a new last error.
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return nullptr;
    throw core::OsError(static_cast<int>(error), "Cannot lock " + file(root));
  }
  const std::string pid = std::to_string(_getpid()) + "\n";
  DWORD written = 0;
  ::SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
  ::SetEndOfFile(handle);
  ::WriteFile(handle, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
  return std::unique_ptr<RunLock>(new RunLock(reinterpret_cast<std::intptr_t>(handle)));
}

RunLock::~RunLock() { ::CloseHandle(reinterpret_cast<HANDLE>(handle_)); }
#else
std::unique_ptr<RunLock> RunLock::open(const std::string& root, bool wait) {
  const fs::path path = core::path_from_utf8(file(root));
  const int fd = core::StateFolder(path.parent_path()).open_file(path.filename(), O_RDWR | O_CREAT, 0644);
  // flock: held by the open file, so two runs in one process exclude each other too.
  int locked;
  // A signal can interrupt the wait: the call is simply made again. Any other failure, such as a
  // lock held elsewhere under LOCK_NB, ends the loop.
  while ((locked = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return nullptr;
    throw core::OsError(error, "Cannot lock " + file(root));
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Emptied first, or a shorter id would leave old digits behind: 99 written over 12345 would read
  // "99", a line break, then "45". If the write fails the lock still counts; only holder has no id
  // to give.
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  return std::unique_ptr<RunLock>(new RunLock(fd));
}

// The file is left in place on purpose: were it removed, a waiting run could get the lock on the
// removed file while another locks a new one.
RunLock::~RunLock() { ::close(static_cast<int>(handle_)); }
#endif

// Can block for about half a second (50 tries, 10 ms apart). It does not test the lock, and the
// file outlives the run, so the answer means something only while another run is known to hold it.
long RunLock::holder(const std::string& root) {
  // The holder writes its id right after taking the lock: allow it a moment.
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::error_code error;
    if (fs::is_symlink(core::path_from_utf8(file(root)), error)) return 0;
    std::ifstream in(core::path_from_utf8(file(root)));
    long pid = 0;
    // Fails on a missing or empty file, as between the holder's truncation and its write, and
    // leads to another try.
    if (in >> pid && pid > 0) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

}  // namespace dorv::analysis
