/*
 * Reads, writes, lists, moves and removes entries below one state folder, refusing a symbolic link
 * found among the folders on the way. Two implementations share one interface. The POSIX one holds
 * a descriptor of the state folder and walks down from it with the *at calls; the Windows one
 * holds no descriptor and checks the path part by part before acting on it. In both, open_folder
 * does the walk and the other methods then handle the last name themselves. The free functions
 * choose between a StateFolder and plain filesystem calls by comparing paths as text.
 */
#include "core/state_folder.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "core/json.hpp"
#include "core/paths.hpp"

#ifdef _WIN32
#include <io.h>
#else
#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dorv::core {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuse_link(const fs::path& path) {
  throw DorvError(utf8_from_path(path) +
                  " is a link: Dorv writes its own files there only in place, never through a link.");
}

// The parts of a path below the state folder; ".." or an absolute path would
// leave it.
std::vector<fs::path> parts_of(const fs::path& relative) {
  std::vector<fs::path> parts;
  // Normalising first resolves inner "..", so "a/./b/../c" gives a, c, while "../x" keeps its ".."
  // and throws. A trailing separator yields an empty last part, which is skipped.
  for (const fs::path& part : relative.lexically_normal()) {
    if (part.empty() || part == ".") continue;
    if (part == ".." || part.has_root_path()) {
      throw ValueError("The path " + utf8_from_path(relative) + " leaves the folder it is taken in");
    }
    parts.push_back(part);
  }
  return parts;
}

}  // namespace

std::optional<fs::path> path_below(const fs::path& folder, const fs::path& target) {
  // For the folder /p/.dorv, the target /p/.dorv/logs/a gives logs/a, the folder itself gives "."
  // and /p/x gives "../x". The result is empty when no relative path exists, as between an
  // absolute and a relative path.
  const fs::path relative = target.lexically_normal().lexically_relative(folder.lexically_normal());
  if (relative.empty()) return std::nullopt;
  if (relative == ".") return fs::path();
  if (*relative.begin() == "..") return std::nullopt;
  return relative;
}

void write_state_file(const fs::path& state_folder, const fs::path& target, std::string_view content) {
  // An empty relative path means the target is the state folder itself, which leaves no file name
  // to write below it.
  if (const auto relative = path_below(state_folder, target); relative && !relative->empty()) {
    return StateFolder(state_folder).write_file(*relative, content);
  }
  fs::create_directories(target.parent_path());
  write_file_atomic(target, content);
}

void make_state_folders(const fs::path& state_folder, const fs::path& folder) {
  // Here an empty relative path is accepted: constructing the StateFolder already makes the
  // folder, and make_folders then has no parts to walk.
  if (const auto relative = path_below(state_folder, folder)) {
    StateFolder(state_folder).make_folders(*relative);
    return;
  }
  fs::create_directories(folder);
}

#ifdef _WIN32
StateFolder::StateFolder(const fs::path& folder) : path_(folder) {
  std::error_code error;
  // This check has to precede create_directories, which accepts an existing link to a folder as a
  // folder.
  if (fs::is_symlink(folder, error)) refuse_link(folder);
  fs::create_directories(folder, error);
  if (error && !fs::is_directory(folder)) throw OsError(error, "Could not make " + utf8_from_path(folder));
}

StateFolder::~StateFolder() = default;

// The returned 0 is no descriptor and callers ignore it; what counts is the link check on each
// part and, with `make`, the folders made. Without `make` a missing folder raises nothing here, so
// the caller's next operation has to deal with it.
int StateFolder::open_folder(const fs::path& relative, bool make, bool* made) const {
  fs::path current = path_;
  const auto parts = parts_of(relative);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    current /= parts[i];
    std::error_code error;
    if (fs::is_symlink(current, error)) refuse_link(current);
    if (!make) continue;
    const bool created = fs::create_directory(current, error);
    if (error) throw OsError(error, "Could not make " + utf8_from_path(current));
    // Reports on the last part alone: for "a/b" with a new and b already there, the result is
    // false.
    if (made && i + 1 == parts.size()) *made = created;
  }
  return 0;
}

int StateFolder::open_file(const fs::path& relative, int flags, int mode) const {
  open_folder(relative.parent_path(), (flags & O_CREAT) != 0);
  const fs::path file = path_ / relative;
  std::error_code error;
  if (fs::is_symlink(file, error)) refuse_link(file);
  // Binary mode stops newline translation, so bytes pass unchanged, and _O_NOINHERIT keeps the
  // descriptor out of child processes.
  const int fd = ::_wopen(file.c_str(), flags | _O_BINARY | _O_NOINHERIT, mode);
  if (fd < 0) throw OsError(errno, "Could not open " + utf8_from_path(file));
  return fd;
}

bool StateFolder::make_folders(const fs::path& relative, bool exclusive) const {
  bool made = true;
  open_folder(relative, true, &made);
  // `exclusive` changes the answer, not the work: missing folders are made either way.
  return !exclusive || made;
}

void StateFolder::write_file(const fs::path& relative, std::string_view content) const {
  open_folder(relative.parent_path(), true);
  const fs::path file = path_ / relative;
  std::error_code error;
  // open_folder covered the parent folders, so the last name needs its own link check.
  if (fs::is_symlink(file, error)) refuse_link(file);
  write_file_atomic(file, content);
}
std::optional<std::string> StateFolder::read_file(const fs::path& relative) const {
  open_folder(relative.parent_path(), false);
  const fs::path file = path_ / relative;
  std::error_code error;
  if (fs::is_symlink(file, error)) refuse_link(file);
  if (!fs::exists(file, error)) return std::nullopt;
  std::FILE* in = ::_wfopen(file.c_str(), L"rb");
  if (!in) throw OsError(errno, "Could not open " + utf8_from_path(file));
  std::string out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) out.append(buffer, n);
  std::fclose(in);
  return out;
}

void StateFolder::remove(const fs::path& relative) const {
  // Paths such as "" or "a/.." normalise to no parts; without this guard remove_all would delete
  // the whole state folder.
  if (parts_of(relative).empty()) throw ValueError("The state folder itself is not removed");
  open_folder(relative.parent_path(), false);
  std::error_code error;
  fs::remove_all(path_ / relative, error);
  if (error) throw OsError(error, "Could not remove " + utf8_from_path(path_ / relative));
}

void StateFolder::move_in(const fs::path& source, const fs::path& relative) const {
  open_folder(relative.parent_path(), true);
  std::error_code error;
  // symlink_status looks at the entry itself, so a link whose target is gone still counts as
  // occupying the place. The check is needed because fs::rename can replace an existing file.
  if (fs::exists(fs::symlink_status(path_ / relative, error))) {
    throw OsError(EEXIST, "Could not move " + utf8_from_path(source) + " to " + utf8_from_path(path_ / relative));
  }
  fs::rename(source, path_ / relative, error);
  if (error)
    throw OsError(error, "Could not move " + utf8_from_path(source) + " to " + utf8_from_path(path_ / relative));
}

void StateFolder::move_out(const fs::path& relative, const fs::path& target) const {
  open_folder(relative.parent_path(), false);
  std::error_code error;
  if (fs::exists(fs::symlink_status(target, error))) {
    throw OsError(EEXIST, "Could not move " + utf8_from_path(path_ / relative) + " to " + utf8_from_path(target));
  }
  fs::rename(path_ / relative, target, error);
  if (error)
    throw OsError(error, "Could not move " + utf8_from_path(path_ / relative) + " to " + utf8_from_path(target));
}

std::vector<std::string> StateFolder::file_names(const fs::path& relative) const {
  std::vector<std::string> names;
  const fs::path folder = path_ / relative;
  std::error_code error;
  if (fs::is_symlink(folder, error) || !fs::is_directory(folder, error)) return names;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    // is_regular_file follows links, so the second test is what leaves out a link to a regular
    // file.
    if (entry.is_regular_file(error) && !entry.is_symlink(error)) names.push_back(entry.path().filename().string());
  }
  return names;
}

bool StateFolder::remove_file(const fs::path& relative) const {
  open_folder(relative.parent_path(), false);
  const fs::path file = path_ / relative;
  std::error_code error;
  const bool removed = fs::remove(file, error);
  if (error) throw OsError(error, "Could not remove " + utf8_from_path(file));
  return removed;
}
#else
StateFolder::StateFolder(const fs::path& folder) : path_(folder) {
  // Runs at most twice: when the first open finds nothing, the folder is made and opened again.
  // EEXIST from mkdir is accepted because another process may have made it in between, and the
  // second open then judges what is there.
  for (bool made = false;;) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ >= 0) return;
    const int error = errno;
    struct stat entry {};
    if (error == ENOENT && !made) {
      if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        throw OsError(errno, "Could not make " + utf8_from_path(folder));
      }
      made = true;
      continue;
    }
    // Systems differ in whether opening a link with O_NOFOLLOW and O_DIRECTORY gives ELOOP or
    // ENOTDIR, and a plain file gives ENOTDIR too, so lstat tells the cases apart.
    if ((error == ELOOP || error == ENOTDIR) && ::lstat(folder.c_str(), &entry) == 0) {
      if (S_ISLNK(entry.st_mode)) refuse_link(folder);
      if (!S_ISDIR(entry.st_mode)) throw DorvError(utf8_from_path(folder) + " is not a folder.");
    }
    throw OsError(error, "Could not open " + utf8_from_path(folder));
  }
}

StateFolder::~StateFolder() {
  if (fd_ >= 0) ::close(fd_);
}

// Opens one name at a time relative to the folder opened before it, because O_NOFOLLOW guards just
// the last name of a path. For "logs/run1" it opens logs, then run1 inside it, closing each
// descriptor once the next step has been tried. The caller must close the one returned.
int StateFolder::open_folder(const fs::path& relative, bool make, bool* made) const {
  // The walk closes its current descriptor as it goes, so it starts from a duplicate and fd_ stays
  // open for later calls.
  int current = ::dup(fd_);
  if (current < 0) throw OsError(errno, "Could not open " + utf8_from_path(path_));
  fs::path shown = path_;
  const auto parts = parts_of(relative);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const char* name = parts[i].c_str();
    shown /= parts[i];
    bool tried = false, created = false;
    int next;
    for (;;) {
      next = ::openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // One retry follows the mkdirat. If that reports EEXIST, `created` stays false, so a folder
      // another process made meanwhile counts as already there.
      if (next >= 0 || errno != ENOENT || !make || tried) break;
      tried = true;
      created = ::mkdirat(current, name, 0777) == 0;
      if (!created && errno != EEXIST) {
        const int error = errno;
        ::close(current);
        throw OsError(error, "Could not make " + utf8_from_path(shown));
      }
    }
    // Saved at once, since fstatat and close can overwrite errno before the error is thrown.
    const int error = errno;
    struct stat entry {};
    const bool link = next < 0 && (error == ELOOP || error == ENOTDIR) &&
                      ::fstatat(current, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
    ::close(current);
    if (link) refuse_link(shown);
    if (next < 0) throw OsError(error, "Could not open " + utf8_from_path(shown));
    current = next;
    if (made && i + 1 == parts.size()) *made = created;
  }
  return current;
}

int StateFolder::open_file(const fs::path& relative, int flags, int mode) const {
  const fs::path shown = path_ / relative;
  // Parent folders are made only when the flags ask for creation, so opening for reading leaves a
  // missing folder missing.
  const int folder = open_folder(relative.parent_path(), (flags & O_CREAT) != 0);
  const std::string name = relative.filename().string();
  const int fd = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  const int error = errno;
  struct stat entry {};
  const bool link = fd < 0 && error == ELOOP && ::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(entry.st_mode);
  ::close(folder);
  if (link) refuse_link(shown);
  if (fd < 0) throw OsError(error, "Could not open " + utf8_from_path(shown));
  return fd;
}

bool StateFolder::make_folders(const fs::path& relative, bool exclusive) const {
  bool made = true;
  ::close(open_folder(relative, true, &made));
  return !exclusive || made;
}

void StateFolder::write_file(const fs::path& relative, std::string_view content) const {
  const int folder = open_folder(relative.parent_path(), true);
  // The descriptor is a plain int with no owner to release it, so both the normal and the throwing
  // way out must close it.
  try {
    write_file_atomic_at(folder, relative.filename().string(), content, path_ / relative);
  } catch (...) {
    ::close(folder);
    throw;
  }
  ::close(folder);
}
std::optional<std::string> StateFolder::read_file(const fs::path& relative) const {
  int fd = -1;
  try {
    fd = open_file(relative, O_RDONLY);
  } catch (const OsError& e) {
    // ENOENT arises for a missing file and for a missing folder above it; both read as no content.
    if (e.code().value() == ENOENT) return std::nullopt;
    throw;
  }
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A signal can interrupt the read before any data arrives, so it is tried again. Short reads
      // need no special care, as the loop runs until read returns 0.
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw OsError(error, "Could not read " + utf8_from_path(path_ / relative));
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

namespace {

// Removes the entry `name` of the open folder `folder`, a folder's content
// first; links are entries like any other.
void remove_at(int folder, const char* name, const fs::path& shown) {
  // unlinkat without flags removes files and links, and refuses a folder with EISDIR on Linux or
  // EPERM under POSIX. Those two codes lead on to the folder steps below.
  if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT) return;
  if (errno != EISDIR && errno != EPERM) throw OsError(errno, "Could not remove " + utf8_from_path(shown));
  const int sub = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (sub < 0) throw OsError(errno, "Could not remove " + utf8_from_path(shown));
  // On success the listing owns `sub` and closedir closes it; after a failure it must be closed by
  // hand.
  DIR* listing = ::fdopendir(sub);
  if (!listing) {
    const int error = errno;
    ::close(sub);
    throw OsError(error, "Could not remove " + utf8_from_path(shown));
  }
  // Names are gathered before anything is removed, because readdir does not promise what it
  // returns while the folder is changing.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") names.push_back(entry_name);
  }
  try {
    for (const auto& entry_name : names) remove_at(::dirfd(listing), entry_name.c_str(), shown / entry_name);
  } catch (...) {
    ::closedir(listing);
    throw;
  }
  ::closedir(listing);
  // The folder should be empty by now. ENOENT is accepted because being gone is the wanted result.
  if (::unlinkat(folder, name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
    throw OsError(errno, "Could not remove " + utf8_from_path(shown));
  }
}

}  // namespace

void StateFolder::remove(const fs::path& relative) const {
  if (parts_of(relative).empty()) throw ValueError("The state folder itself is not removed");
  int folder = -1;
  try {
    folder = open_folder(relative.parent_path(), false);
  } catch (const OsError& e) {
    if (e.code().value() == ENOENT) return;
    throw;
  }
  try {
    remove_at(folder, relative.filename().c_str(), path_ / relative);
  } catch (...) {
    ::close(folder);
    throw;
  }
  ::close(folder);
}

namespace {

// Renames without replacing anything at the target.
void rename_no_replace_at(int from_folder, const char* from, int to_folder, const char* to, const fs::path& shown_from,
                          const fs::path& shown_to) {
  // 0 means moved, -1 failed with the cause in errno, and 1 that the check-and-rename way below
  // has to be used.
  int result = -1;
#ifdef RENAME_NOREPLACE
  result = ::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE);
  // EINVAL can mean that the filesystem does not support the flag, ENOSYS that the kernel lacks
  // the call.
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) result = 1;
#else
  result = 1;
#endif
  if (result == 1) {
    struct stat entry {};
    if (::fstatat(to_folder, to, &entry, AT_SYMLINK_NOFOLLOW) == 0) {
      // Set by hand so that the shared throw below reports an occupied target as renameat2 would.
      errno = EEXIST;
      result = -1;
    } else {
      result = ::renameat(from_folder, from, to_folder, to);
    }
  }
  if (result != 0) {
    throw OsError(errno, "Could not move " + utf8_from_path(shown_from) + " to " + utf8_from_path(shown_to));
  }
}

}  // namespace

void StateFolder::move_in(const fs::path& source, const fs::path& relative) const {
  const int folder = open_folder(relative.parent_path(), true);
  try {
    // AT_FDCWD makes `source` resolve as an ordinary path, while the new name is taken inside the
    // opened folder. Both must lie on one filesystem, since a rename across two fails with EXDEV.
    rename_no_replace_at(AT_FDCWD, source.c_str(), folder, relative.filename().c_str(), source, path_ / relative);
  } catch (...) {
    ::close(folder);
    throw;
  }
  ::close(folder);
}

void StateFolder::move_out(const fs::path& relative, const fs::path& target) const {
  // The entry to move must already exist, so no folders are made and a missing one is an error.
  const int folder = open_folder(relative.parent_path(), false);
  try {
    rename_no_replace_at(folder, relative.filename().c_str(), AT_FDCWD, target.c_str(), path_ / relative, target);
  } catch (...) {
    ::close(folder);
    throw;
  }
  ::close(folder);
}

std::vector<std::string> StateFolder::file_names(const fs::path& relative) const {
  std::vector<std::string> names;
  int folder;
  try {
    folder = open_folder(relative, false);
  } catch (const OsError& e) {
    if (e.code().value() == ENOENT) return names;
    throw;
  }
  // As in remove_at, the listing takes over the descriptor, so closedir replaces close from here
  // on.
  DIR* listing = ::fdopendir(folder);
  if (!listing) {
    const int error = errno;
    ::close(folder);
    throw OsError(error, "Could not read " + utf8_from_path(path_ / relative));
  }
  while (const dirent* entry = ::readdir(listing)) {
    struct stat info {};
    // Testing the entry itself, not what a link points to, leaves out links and folders, and with
    // them "." and "..".
    if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(listing);
  return names;
}

bool StateFolder::remove_file(const fs::path& relative) const {
  int folder;
  try {
    folder = open_folder(relative.parent_path(), false);
  } catch (const OsError& e) {
    if (e.code().value() == ENOENT) return false;
    throw;
  }
  // With flags 0 a link is removed itself and its target stays; a folder is refused and ends in
  // the throw below.
  const int result = ::unlinkat(folder, relative.filename().c_str(), 0);
  const int error = errno;
  ::close(folder);
  if (result == 0) return true;
  if (error == ENOENT) return false;
  throw OsError(error, "Could not remove " + utf8_from_path(path_ / relative));
}
#endif

}  // namespace dorv::core
