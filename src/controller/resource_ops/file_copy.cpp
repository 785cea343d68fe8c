/*
 * Copies and moves files and folder trees so that a target appears only once it is complete. Both
 * public copy functions pass a filling step to build_then_rename, which runs it on a temporary
 * path and then renames the result. A tree is filled recursively, and each regular file goes
 * through copy_one_file, which transfers content first and status last. Moves try a plain rename
 * and fall back to these copies only across file systems. Stop requests are checked throughout and
 * surface as exceptions, which trigger the cleanup of the temporary.
 */
#include "controller/resource_ops/file_copy.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "core/atomic_write.hpp"
#include "core/deferred_signals.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "core/unique_fd.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#endif

namespace dorv::controller {

namespace fs = std::filesystem;

namespace {

// Permission bits and times of `source` onto `target`.
void copy_status(const fs::path& source, const fs::path& target) {
  fs::permissions(target, fs::status(source).permissions(), fs::perm_options::replace);
#ifdef _WIN32
  fs::last_write_time(target, fs::last_write_time(source));
#else
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) throw core::OsError(errno, core::utf8_from_path(source));
#ifdef __APPLE__
  const struct timespec times[2] = {st.st_atimespec, st.st_mtimespec};
#else
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
#endif
  if (::utimensat(AT_FDCWD, target.c_str(), times, 0) != 0) {
    throw core::OsError(errno, core::utf8_from_path(target));
  }
#endif
}

[[noreturn]] void throw_missing(const fs::path& path) {
  throw fs::filesystem_error("cannot copy", path, std::make_error_code(std::errc::no_such_file_or_directory));
}

#ifndef _WIN32

using Fd = core::UniqueFd;

// Closing can report a write that failed late (NFS, quotas).
void close_written(Fd& fd, const fs::path& path) {
  // release() gives up ownership first, so the destructor does not close the same descriptor
  // again, even when close reports an error.
  if (::close(fd.release()) != 0) throw core::OsError(errno, "Could not write " + core::utf8_from_path(path));
}

// pwrite may accept fewer bytes than asked: if 600 of 1000 are written, the next round writes the
// other 400 at an offset 600 higher.
void write_at(int fd, const char* data, std::size_t size, off_t at, const fs::path& target) {
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, data, size, at);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw core::OsError(errno, "Could not write " + core::utf8_from_path(target));
    }
    data += written;
    size -= std::size_t(written);
    at += written;
  }
}

// The bytes of [begin, end) of `in` at the same offsets of `out`, a stop
// request honoured between chunks.
void copy_range(int in, int out, off_t begin, off_t end, const fs::path& source, const fs::path& target,
                std::vector<char>& buffer) {
  // Offsets are passed explicitly because copy_content moves the file position of `in` with lseek.
  // With a 1 MiB buffer, a range of 2.5 MiB takes reads of 1, 1 and 0.5 MiB, unless a read returns
  // less.
  for (off_t at = begin; at < end;) {
    core::throw_if_stop_requested("Copying " + core::utf8_from_path(source));
    const std::size_t want = std::size_t(std::min<off_t>(off_t(buffer.size()), end - at));
    const ssize_t got = ::pread(in, buffer.data(), want, at);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw core::OsError(errno, "Could not read " + core::utf8_from_path(source));
    }
    if (got == 0) return;  // the file became shorter meanwhile
    write_at(out, buffer.data(), std::size_t(got), at, target);
    at += got;
  }
}

// The content of `in` into the empty `out`: a clone where the file system
// shares blocks, else the data ranges alone, so holes stay holes.
void copy_content(int in, int out, off_t size, const fs::path& source, const fs::path& target) {
  core::throw_if_stop_requested("Copying " + core::utf8_from_path(source));
#ifdef FICLONE
  // A refused clone is no error: `out` is still empty and the copy by ranges below takes over.
  if (::ioctl(out, FICLONE, in) == 0) return;
#endif
  std::vector<char> buffer(std::size_t(1) << 20);
  // Each round finds the next data range and skips the hole before it. In a 10 MiB file with data
  // at 0-1 and 8-9 MiB, the rounds copy those two ranges, and the third finds only a hole and ends
  // the loop.
  for (off_t offset = 0; offset < size;) {
    off_t data = offset;
    off_t end = size;
#ifdef SEEK_DATA
    data = ::lseek(in, offset, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // a hole up to the end
      data = offset;              // no hole support: all of it is data
    } else {
      // A failed SEEK_HOLE gives -1, which max turns into `data`; the next line then treats the
      // rest of the file as data. min keeps a file that is growing within the size read at the
      // start.
      end = std::min(size, std::max(data, ::lseek(in, data, SEEK_HOLE)));
      if (end <= data) end = size;
    }
#endif
    copy_range(in, out, data, end, source, target, buffer);
    offset = end;
  }
  // A hole at the end was never written, so the length has to be set here.
  if (::ftruncate(out, size) != 0) throw core::OsError(errno, "Could not write " + core::utf8_from_path(target));
}

#endif

// One file into a target that must not exist yet.
void copy_one_file(const fs::path& source, const fs::path& target) {
#ifdef _WIN32
  core::throw_if_stop_requested("Copying " + core::utf8_from_path(source));
  fs::copy_file(source, target);
#else
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) {
    if (errno == ENOENT) throw_missing(source);
    throw core::OsError(errno, "Could not read " + core::utf8_from_path(source));
  }
  // Asked of the open descriptor, so the type and size belong to the very file being read, even if
  // its path is replaced meanwhile.
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) throw core::OsError(errno, "Could not read " + core::utf8_from_path(source));
  if (!S_ISREG(st.st_mode)) throw core::OsError(EINVAL, core::utf8_from_path(source) + " is not a regular file");
  // O_EXCL makes an existing target an error, and 0600 keeps the content private to the owner
  // until copy_status sets the final permissions.
  Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0) throw core::OsError(errno, "Could not write " + core::utf8_from_path(target));
  copy_content(in.get(), out.get(), st.st_size, source, target);
  close_written(out, target);
#endif
  // Comes after the last write, since writing would change the modification time again.
  copy_status(source, target);
}

void copy_tree_into(const fs::path& source, const fs::path& target) {
  fs::create_directory(target);
  for (const auto& entry : fs::directory_iterator(source)) {
    core::throw_if_stop_requested("Copying " + core::utf8_from_path(source));
    const fs::path to = target / entry.path().filename();
    // The entry's own type is used, so a link to a folder is copied as a link and never descended
    // into; a link cycle cannot cause endless recursion.
    const auto status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      fs::copy_symlink(entry.path(), to);
    } else if (fs::is_directory(status)) {
      copy_tree_into(entry.path(), to);
    } else if (fs::is_regular_file(status)) {
      copy_one_file(entry.path(), to);
    }
    // Sockets, pipes and devices are no project content.
  }
  // Done after the children: adding entries changes the folder's modification time, and a
  // read-only mode set earlier could block creating them.
  copy_status(source, target);
}

// `make` fills a fresh temporary path beside `target`, which is renamed onto
// the target only when complete; on any failure the temporary is removed.
template <class Make>
void build_then_rename(const fs::path& target, Make make) {
  std::error_code ignored;
  if (fs::exists(fs::symlink_status(target, ignored))) {
    throw fs::filesystem_error("cannot copy", target, std::make_error_code(std::errc::file_exists));
  }
  fs::path temp;
  for (int attempt = 0;; ++attempt) {
    // The temporary shares the target's folder, so the final rename normally stays within one file
    // system.
    temp = core::temporary_path_beside(target);
    if (!fs::exists(fs::symlink_status(temp, ignored))) break;
    if (attempt > 100) throw core::OsError(EEXIST, "Could not name a temporary file beside " + target.string());
  }
  try {
    make(temp);
    // Last chance to stop; once the rename succeeds, the copy stands.
    core::throw_if_stop_requested("Copying to " + core::utf8_from_path(target));
    fs::rename(temp, target);
  } catch (...) {
    // Cleanup errors are ignored so that the caller sees the original failure.
    fs::remove_all(temp, ignored);
    throw;
  }
}

}  // namespace

void copy_file_keeping_times(const fs::path& source, const fs::path& target) {
  std::error_code ignored;
  // A dangling link passes this check, but opening it then fails with the same not-found error.
  if (!fs::exists(fs::symlink_status(source, ignored))) throw_missing(source);
  build_then_rename(target, [&](const fs::path& temp) { copy_one_file(source, temp); });
}

void copy_tree_keeping_times(const fs::path& source, const fs::path& target) {
  std::error_code ignored;
  if (!fs::exists(fs::symlink_status(source, ignored))) throw_missing(source);
  build_then_rename(target, [&](const fs::path& temp) { copy_tree_into(source, temp); });
}

void copy_path(const fs::path& source, const fs::path& target) {
  // A link is not a directory here, so it takes the file branch, where a link to a regular file is
  // copied as that file's content.
  if (fs::is_directory(fs::symlink_status(source))) copy_tree_keeping_times(source, target);
  else copy_file_keeping_times(source, target);
}

bool rename_or_copy(const fs::path& source, const fs::path& target) {
  std::error_code error;
  fs::rename(source, target, error);
  if (!error) return false;
  // Only a move across file systems is worth copying for; errors such as missing permission are
  // thrown.
  if (error != std::errc::cross_device_link) throw fs::filesystem_error("cannot move", source, target, error);
  copy_path(source, target);
  return true;
}

void move_path(const fs::path& source, const fs::path& target) {
  // Reached only after a complete copy, because a failed one throws and leaves the source in
  // place.
  if (rename_or_copy(source, target)) fs::remove_all(source);
}

}  // namespace dorv::controller
