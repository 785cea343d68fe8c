#include "controller/resource_ops/file_copy.hpp"

#include <system_error>

#include "core/errors.hpp"
#include "core/paths.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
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

}  // namespace

void copy_file_keeping_times(const fs::path& source, const fs::path& target) {
  fs::copy_file(source, target);
  copy_status(source, target);
}

void copy_tree_keeping_times(const fs::path& source, const fs::path& target) {
  fs::create_directory(target);
  for (const auto& entry : fs::directory_iterator(source)) {
    const fs::path to = target / entry.path().filename();
    const auto status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      fs::copy_symlink(entry.path(), to);
    } else if (fs::is_directory(status)) {
      copy_tree_keeping_times(entry.path(), to);
    } else if (fs::is_regular_file(status)) {
      copy_file_keeping_times(entry.path(), to);
    }
    // Sockets, pipes and devices are no project content.
  }
  copy_status(source, target);
}

void move_path(const fs::path& source, const fs::path& target) {
  std::error_code error;
  fs::rename(source, target, error);
  if (!error) return;
  if (fs::is_directory(fs::symlink_status(source))) {
    copy_tree_keeping_times(source, target);
    fs::remove_all(source);
  } else {
    copy_file_keeping_times(source, target);
    fs::remove(source);
  }
}

}  // namespace dorv::controller
