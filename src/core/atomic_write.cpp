#include "core/atomic_write.hpp"

#include <fcntl.h>

#include <cerrno>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include "core/errors.hpp"

namespace dorv::core {
namespace fs = std::filesystem;

namespace {

// Fresh randomness on every call: an engine seeded once would hand processes
// forked after the seeding (scripts that use multiprocessing) the same names.
std::string random_suffix() {
  std::random_device device;
  std::mt19937_64 engine((std::uint64_t(device()) << 32) ^ device());
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  for (int i = 0; i < 10; ++i) s += digits[engine() % 36];
  return s;
}

// Creates `path` only when no file of that name exists, so two writers can
// never share a temporary file. -1 with errno set on failure.
int create_exclusive(const fs::path& path) {
#ifdef _WIN32
  return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
}

bool write_all(int fd, std::string_view content) {
  while (!content.empty()) {
#ifdef _WIN32
    const int chunk = content.size() > (1u << 30) ? (1 << 30) : int(content.size());
    const int written = ::_write(fd, content.data(), unsigned(chunk));
#else
    const ssize_t written = ::write(fd, content.data(), content.size());
#endif
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(std::size_t(written));
  }
  return true;
}

int close_file(int fd) {
#ifdef _WIN32
  return ::_close(fd);
#else
  return ::close(fd);
#endif
}

// Names the file the caller asked for, not the temporary one beside it, which
// means nothing to the user; the system's reason follows the message.
[[noreturn]] void throw_write_error(int error, const fs::path& target) {
  throw OsError(error ? error : EIO, "Cannot write " + target.string());
}

}  // namespace

fs::path temporary_path_beside(const fs::path& target) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // Appended piece by piece: GCC 12 misreads a chain of + as overlapping copies.
  std::string name = ".";
  name += target.filename().string();
  name += '.';
  name += random_suffix();
  name += ".tmp";
  return folder / name;
}

void write_file_atomic(const fs::path& target, std::string_view content) {
  // The file system would read the path only up to the NUL: another file.
  if (target.native().find(fs::path::value_type(0)) != fs::path::string_type::npos) {
    throw ValueError("The path " + target.string().substr(0, target.string().find('\0')) + "... holds a NUL character");
  }
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = temporary_path_beside(target);
    fd = create_exclusive(temp);
    if (fd >= 0) break;
    if (errno != EEXIST) throw_write_error(errno, target);
    if (attempt > 100) throw std::runtime_error("Could not create a temporary file in " + folder.string());
  }
  try {
    const bool written = write_all(fd, content);
    const int error = errno;
    if (close_file(fd) != 0 && written) throw_write_error(errno, target);
    if (!written) throw_write_error(error, target);
    std::error_code renamed;
    fs::rename(temp, target, renamed);
    if (renamed) throw_write_error(renamed.value(), target);
  } catch (...) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw;
  }
}

#ifndef _WIN32
void write_file_atomic_at(int folder_fd, const std::string& name, std::string_view content, const fs::path& shown) {
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = temporary_path_beside(name).filename().string();
    fd = ::openat(folder_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    if (errno != EEXIST) throw_write_error(errno, shown);
    if (attempt > 100) throw std::runtime_error("Could not create a temporary file in " + shown.parent_path().string());
  }
  const bool written = write_all(fd, content);
  int error = errno;
  const bool closed = close_file(fd) == 0;
  if (written && !closed) error = errno;
  if (written && closed && ::renameat(folder_fd, temp.c_str(), folder_fd, name.c_str()) == 0) return;
  if (written && closed) error = errno;
  ::unlinkat(folder_fd, temp.c_str(), 0);
  throw_write_error(error, shown);
}
#endif

}  // namespace dorv::core
