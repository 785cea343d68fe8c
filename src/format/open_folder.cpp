#include "format/open_folder.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/errors.hpp"
#include "core/file_read.hpp"
#include "core/paths.hpp"
#include "format/names.hpp"
#include "format/notes.hpp"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dorv::format {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void throw_unreadable(const std::string& folder, int error) {
  throw fs::filesystem_error("Cannot read the folder", core::path_from_utf8(folder),
                             std::error_code(error, std::generic_category()));
}

// No folder there: the loader skips the name, as a listing would.
bool names_no_folder(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP; }

void note_flags(FolderListing& listing, const std::string& name) {
  if (name == container_file_name) listing.has_container_file = true;
  else if (name == asset_file_name) listing.has_asset_file = true;
  else if (name == scripts_file_name) listing.has_scripts_file = true;
}

}  // namespace

std::string OpenFolder::child(const std::string& name) const {
  return path_ + static_cast<char>(fs::path::preferred_separator) + name;
}

#ifdef _WIN32
OpenFolder::OpenFolder(std::string path) : path_(std::move(path)) {
  identity_ = folder_identity(core::path_from_utf8(path_));
}
OpenFolder::OpenFolder(std::string path, int) : OpenFolder(std::move(path)) {}
OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), identity_(other.identity_) {}
OpenFolder::~OpenFolder() = default;
void OpenFolder::release() {}

FolderListing OpenFolder::list() const { return list_folder(core::path_from_utf8(path_)); }

std::optional<OpenFolder> OpenFolder::sub(const std::string& name) const {
  const std::string path = child(name);
  std::error_code error;
  if (!fs::is_directory(core::path_from_utf8(path), error)) {
    if (error && !names_nothing(error)) throw fs::filesystem_error("Cannot read the folder", path, error);
    return std::nullopt;
  }
  return OpenFolder(path);
}

FolderListing OpenFolder::probe(ObjectFileTest test) const { return probe_folder(core::path_from_utf8(path_), test); }

std::vector<OpenFolder::NoteFile> OpenFolder::note_files() const {
  std::vector<NoteFile> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(core::path_from_utf8(path_))) {
    if (!entry.is_regular_file()) continue;
    files.push_back({core::utf8_from_path(entry.path().filename()), note_time(entry.path(), NoteTime::desktop)});
  }
  return files;
}

std::string OpenFolder::read(const std::string& name) const { return read(name, core::path_from_utf8(child(name))); }

std::string OpenFolder::read(const std::string& name, const fs::path& path) const { return core::read_file(path); }

core::Json OpenFolder::notes(bool* holds_object_file) const {
  if (holds_object_file) *holds_object_file = true;
  return read_notes(core::path_from_utf8(path_));
}

void OpenFolder::for_each_file(const std::function<void(const std::string&)>& each) const {
  for (const fs::directory_entry& entry : fs::directory_iterator(core::path_from_utf8(path_))) {
    std::error_code error;
    if (entry.is_regular_file(error)) each(core::utf8_from_path(entry.path().filename()));
  }
}

std::optional<std::string> OpenFolder::read_unless_too_large(const std::string& name) const {
  return core::read_file_unless_too_large(core::path_from_utf8(child(name)));
}

fs::file_status OpenFolder::status(const std::string& name) const {
  std::error_code error;
  return fs::status(core::path_from_utf8(child(name)), error);
}
#else
namespace {

int open_folder(int at, const char* name) {
  int fd;
  while ((fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  return fd;
}

// Whether entry `name` of the open folder `fd` leads to a folder (links followed).
bool is_folder_at(int fd, const char* name, unsigned char type, const std::string& shown) {
  if (type == DT_DIR) return true;
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  struct stat info {};
  if (::fstatat(fd, name, &info, 0) != 0) {
    // A dangling link or a loop of links leads to no folder; a link into a
    // folder we may not enter might.
    if (names_no_folder(errno)) return false;
    throw_unreadable(shown, errno);
  }
  return S_ISDIR(info.st_mode);
}

bool is_file_at(int fd, const char* name, unsigned char type) {
  if (type == DT_REG) return true;
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  struct stat info {};
  return ::fstatat(fd, name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

bool dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Calls `each(name, type)` for every entry of the open folder `fd` but "." and "..".
template <typename Each>
void for_each_entry(int fd, const std::string& shown, bool& listed, Each&& each) {
  // A second listing of the same descriptor starts where the first ended.
  if (listed && ::lseek(fd, 0, SEEK_SET) < 0) throw_unreadable(shown, errno);
  listed = true;
#ifdef __linux__
  // Straight from the kernel into one buffer: no second descriptor, no checks
  // of a descriptor we opened ourselves.
  alignas(dirent64) char buffer[32768];
  for (;;) {
    const ssize_t count = ::getdents64(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw_unreadable(shown, errno);
    }
    if (count == 0) break;
    for (ssize_t at = 0; at < count;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (!dot_or_dot_dot(entry->d_name)) each(entry->d_name, entry->d_type);
    }
  }
#else
  const int listing_fd = ::dup(fd);
  if (listing_fd < 0) throw_unreadable(shown, errno);
  DIR* dir = ::fdopendir(listing_fd);
  if (!dir) {
    const int error = errno;
    ::close(listing_fd);
    throw_unreadable(shown, error);
  }
  struct Closer {
    DIR* dir;
    ~Closer() { ::closedir(dir); }
  } closer{dir};
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) throw_unreadable(shown, errno);
      break;
    }
    if (!dot_or_dot_dot(entry->d_name)) each(entry->d_name, entry->d_type);
  }
#endif
}

int open_or_throw(const std::string& path) {
  const int fd = open_folder(AT_FDCWD, path.c_str());
  if (fd < 0) throw_unreadable(path, errno);
  return fd;
}

}  // namespace

OpenFolder::OpenFolder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {
  struct stat info {};
  // Looking up "." in it needs leave to search it, as every name inside does:
  // one call tells both that and the identity.
  int status = ::fstatat(fd_, ".", &info, 0);
  if (status != 0 && errno == EACCES) {
    searchable_ = false;
    status = ::fstat(fd_, &info);
  }
  if (status != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    throw_unreadable(path_, error);
  }
  identity_ = FolderIdentity{static_cast<std::uintmax_t>(info.st_dev), static_cast<std::uintmax_t>(info.st_ino)};
}

OpenFolder::OpenFolder(std::string path) : OpenFolder(path, open_or_throw(path)) {}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), listed_(other.listed_), searchable_(other.searchable_),
      identity_(other.identity_) {
  other.fd_ = -1;
}

OpenFolder::~OpenFolder() { release(); }

void OpenFolder::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FolderListing OpenFolder::list() const {
  if (fd_ < 0) return list_folder(core::path_from_utf8(path_));
  FolderListing listing;
  listing.folder = path_;
  for_each_entry(fd_, path_, listed_, [&](const char* name, unsigned char type) {
    const std::string text(name);
    // A name counts whatever it names, as in a plain listing.
    note_flags(listing, text);
    if (is_folder_at(fd_, name, type, child(text))) {
      if (text == notes_folder_name) listing.has_notes_folder = true;
      listing.folders.push_back(text);
    }
  });
  return listing;
}

std::optional<OpenFolder> OpenFolder::sub(const std::string& name) const {
  const std::string path = child(name);
  // Reachable here relative to its parent, but by path neither scripts nor
  // the desktop could open its object file: what it holds cannot be told.
  if (path.size() + sizeof("/_container.json") - 1 >= PATH_MAX) throw_unreadable(path, ENAMETOOLONG);
  const int fd = fd_ >= 0 ? open_folder(fd_, name.c_str()) : open_folder(AT_FDCWD, path.c_str());
  if (fd < 0) {
    if (names_no_folder(errno)) return std::nullopt;
    throw_unreadable(path, errno);
  }
  return OpenFolder(path, fd);
}

FolderListing OpenFolder::probe(ObjectFileTest test) const {
  if (fd_ < 0) return probe_folder(core::path_from_utf8(path_), test);
#ifdef __linux__
  // One listing tells what a status call per name looked for would, and a
  // Container's listing comes with it. A folder that cannot be listed, or
  // whose listing does not fit one read (a large plain folder, whose listing
  // would cost more than the names looked for), is probed name by name, as
  // before, so it fails or passes as it did.
  if (searchable_) {
    std::vector<std::pair<std::string, unsigned char>> entries;
    if (list_in_one_read(entries)) return probe_listed(entries, test);
  }
#endif
  FolderListing probe;
  probe.folder = path_;
  // Any entry of the name counts, as in a listing; or a regular file, links followed.
  const auto present = [&](const char* name) {
    struct stat info {};
    const int flags = test == ObjectFileTest::any_entry ? AT_SYMLINK_NOFOLLOW : 0;
    if (::fstatat(fd_, name, &info, flags) == 0) return test == ObjectFileTest::any_entry || S_ISREG(info.st_mode);
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw_unreadable(path_, errno);
  };
  probe.has_container_file = present(container_file_name);
  probe.has_asset_file = present(asset_file_name);
  if (probe.object_file_count() != 1) return probe;
  if (probe.has_container_file) return list();
  struct stat info {};
  if (::fstatat(fd_, notes_folder_name, &info, 0) == 0) {
    probe.has_notes_folder = S_ISDIR(info.st_mode);
  } else if (errno != ENOENT && errno != ENOTDIR) {
    throw_unreadable(path_, errno);
  }
  return probe;
}

#ifdef __linux__
bool OpenFolder::list_in_one_read(std::vector<std::pair<std::string, unsigned char>>& entries) const {
  if (listed_ && ::lseek(fd_, 0, SEEK_SET) < 0) return false;
  listed_ = true;
  alignas(dirent64) char buffer[32768];
  for (int read = 0; read < 2; ++read) {
    ssize_t count;
    while ((count = ::getdents64(fd_, buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    if (count < 0 || (count > 0 && read == 1)) return false;
    if (count == 0) return true;
    for (ssize_t at = 0; at < count;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (!dot_or_dot_dot(entry->d_name)) entries.emplace_back(entry->d_name, entry->d_type);
    }
  }
  return false;
}
#endif

FolderListing OpenFolder::probe_listed(const std::vector<std::pair<std::string, unsigned char>>& entries,
                                       ObjectFileTest test) const {
  FolderListing probe;
  probe.folder = path_;
  // What an entry of the name is, links followed; nothing for no such entry.
  const auto followed = [&](const char* name) -> std::optional<mode_t> {
    struct stat info {};
    if (::fstatat(fd_, name, &info, 0) == 0) return info.st_mode & S_IFMT;
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw_unreadable(path_, errno);
  };
  // Any entry of the name counts, as in a listing; or a regular file, links followed.
  const auto counts = [&](const std::string& name, unsigned char type) {
    if (test == ObjectFileTest::any_entry || type == DT_REG) return true;
    if (type != DT_LNK && type != DT_UNKNOWN) return false;
    return followed(name.c_str()) == S_IFREG;
  };
  const std::pair<std::string, unsigned char>* notes = nullptr;
  for (const auto& entry : entries) {
    if (entry.first == container_file_name) probe.has_container_file = counts(entry.first, entry.second);
    else if (entry.first == asset_file_name) probe.has_asset_file = counts(entry.first, entry.second);
    else if (entry.first == notes_folder_name) notes = &entry;
  }
  if (probe.object_file_count() != 1) return probe;
  if (probe.has_container_file) {
    FolderListing listing;
    listing.folder = path_;
    for (const auto& [name, type] : entries) {
      // A name counts whatever it names, as in a plain listing.
      note_flags(listing, name);
      if (is_folder_at(fd_, name.c_str(), type, child(name))) {
        if (name == notes_folder_name) listing.has_notes_folder = true;
        listing.folders.push_back(name);
      }
    }
    return listing;
  }
  if (notes) {
    const unsigned char type = notes->second;
    probe.has_notes_folder =
        type == DT_DIR || ((type == DT_LNK || type == DT_UNKNOWN) && followed(notes_folder_name) == S_IFDIR);
  }
  return probe;
}

std::string OpenFolder::read(const std::string& name) const { return read(name, core::path_from_utf8(child(name))); }

std::string OpenFolder::read(const std::string& name, const fs::path& path) const {
  if (fd_ < 0) return core::read_file(path);
  return *core::read_file_at(fd_, name, path, false);
}

core::Json OpenFolder::notes(bool* holds_object_file) const {
  if (holds_object_file) *holds_object_file = true;
  if (fd_ < 0) return read_notes(core::path_from_utf8(path_));
  if (holds_object_file) *holds_object_file = false;
  core::Json notes = core::Json::array();
  for_each_entry(fd_, path_, listed_, [&](const char* name, unsigned char type) {
    if (holds_object_file && (std::strcmp(name, container_file_name) == 0 || std::strcmp(name, asset_file_name) == 0)) {
      *holds_object_file = true;
    }
    // Folders and dangling links are no notes.
    if (!is_file_at(fd_, name, type)) return;
    const std::string text(name);
    std::int64_t modified_ns = 0;
    // A note too large to read is read like one that is not text.
    const std::optional<std::string> bytes =
        core::read_file_at(fd_, text, core::path_from_utf8(child(text)), true, &modified_ns);
    const std::optional<std::string> decoded = bytes ? decode_note_text(*bytes) : std::nullopt;
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(modified_ns)));
    core::Json note = core::Json::object();
    note["title"] = core::utf8_from_path(core::path_from_utf8(text).stem());
    note["created"] = note_time_text(modified, NoteTime::scripts);
    note["content"] = decoded ? core::Json(*decoded) : core::Json(nullptr);
    notes.push_back(std::move(note));
  });
  return notes;
}

void OpenFolder::for_each_file(const std::function<void(const std::string&)>& each) const {
  if (fd_ < 0) return OpenFolder(path_).for_each_file(each);
  // The names first: `each` may read the files, which must not disturb the listing.
  std::vector<std::string> files;
  for_each_entry(fd_, path_, listed_, [&](const char* name, unsigned char type) {
    if (is_file_at(fd_, name, type)) files.emplace_back(name);
  });
  for (const std::string& name : files) each(name);
}

std::optional<std::string> OpenFolder::read_unless_too_large(const std::string& name) const {
  const std::string path = child(name);
  if (fd_ < 0) return core::read_file_unless_too_large(core::path_from_utf8(path));
  return core::read_file_at(fd_, name, core::path_from_utf8(path), true);
}

fs::file_status OpenFolder::status(const std::string& name) const {
  if (fd_ < 0) {
    std::error_code error;
    return fs::status(core::path_from_utf8(child(name)), error);
  }
  struct stat info {};
  if (::fstatat(fd_, name.c_str(), &info, 0) != 0) {
    return fs::file_status(errno == ENOENT || errno == ENOTDIR ? fs::file_type::not_found : fs::file_type::none);
  }
  switch (info.st_mode & S_IFMT) {
    case S_IFREG: return fs::file_status(fs::file_type::regular);
    case S_IFDIR: return fs::file_status(fs::file_type::directory);
    case S_IFIFO: return fs::file_status(fs::file_type::fifo);
    case S_IFSOCK: return fs::file_status(fs::file_type::socket);
    case S_IFBLK: return fs::file_status(fs::file_type::block);
    case S_IFCHR: return fs::file_status(fs::file_type::character);
    default: return fs::file_status(fs::file_type::unknown);
  }
}

std::vector<OpenFolder::NoteFile> OpenFolder::note_files() const {
  if (fd_ < 0) {
    std::vector<NoteFile> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(core::path_from_utf8(path_))) {
      if (!entry.is_regular_file()) continue;
      files.push_back({core::utf8_from_path(entry.path().filename()), note_time(entry.path(), NoteTime::desktop)});
    }
    return files;
  }
  std::vector<NoteFile> files;
  for_each_entry(fd_, path_, listed_, [&](const char* name, unsigned char type) {
    if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) return;
    // One status call gives both what it is and its time.
    struct stat info {};
    if (::fstatat(fd_, name, &info, 0) != 0 || !S_ISREG(info.st_mode)) return;
#ifdef __APPLE__
    const auto& changed = info.st_ctimespec;
#else
    const auto& changed = info.st_ctim;
#endif
    using namespace std::chrono;
    files.push_back({name, system_clock::time_point(duration_cast<system_clock::duration>(
                               seconds(changed.tv_sec) + nanoseconds(changed.tv_nsec)))});
  });
  return files;
}
#endif

}  // namespace dorv::format
