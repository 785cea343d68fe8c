/*
 * Records the state of a folder tree as a flat list of file stamps, plus index ranges that say
 * which stretch of the list belongs to which folder. Two platform branches supply the same three
 * helpers (stamp, identity, listing), and Walker builds on them without knowing the platform. The
 * walk is depth first and sorted, so an unchanged tree gives the same list whatever order the
 * system returns entries in. walk_from prepares the set of folders above the start before walking,
 * which is what stops link loops and makes a partial walk agree with one from the root.
 */
#include "analysis/file_snapshot.hpp"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_set>

#include "core/errors.hpp"
#include "core/paths.hpp"

namespace dorv::analysis {
namespace fs = std::filesystem;

namespace {

// The standard 64-bit FNV-1a start value and prime. Recorded hashes can be compared only while
// both stay as they are.
constexpr std::uint64_t fnv_offset = 14695981039346656037ull;
constexpr std::uint64_t fnv_prime = 1099511628211ull;

// Passing the previous result as `hash` continues it, so hashing a file in chunks gives the same
// value as hashing it in one piece. A size of 0 returns `hash` unchanged.
std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t hash = fnv_offset) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * fnv_prime;
  return hash;
}

// The real folder a path leads to, so that each is walked once.
struct Identity {
  // Stays 0 on Windows, where `inode` holds a hash of the real path instead.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const Identity&) const = default;
};
// Inode 10 on device 2 hashes to that of 10 * 31 + 2 = 312. Clashes are harmless, since equality
// compares both fields.
struct IdentityHash {
  std::size_t operator()(const Identity& id) const { return std::hash<std::uint64_t>()(id.inode * 31 + id.device); }
};

struct Entry {
  std::string name;
  // The order matters: walk() sorts by this value, so files come before folders and folders before
  // links to folders.
  enum class Kind { file, folder, folder_link } kind = Kind::file;
  FileStamp stamp;  // files
  Identity id;      // folders
};

#ifdef _WIN32
// False if either query fails, with `stamp` untouched. The inode is not set here and keeps its
// default 0, so size and time alone tell files apart on Windows.
bool stamp_of(const fs::path& path, FileStamp& stamp) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return false;
  const auto time = fs::last_write_time(path, error);
  if (error) return false;
  stamp.size = static_cast<std::int64_t>(size);
  stamp.mtime_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  return true;
}

// Canonical resolves links, so two paths to one folder give the same identity.
bool identity_of(const fs::path& folder, Identity& id) {
  std::error_code error;
  const fs::path real = fs::canonical(folder, error);
  if (error) return false;
  id = Identity{0, std::hash<std::string>()(core::utf8_from_path(real))};
  return true;
}

std::vector<Entry> list_folder(const fs::path& folder) {
  std::vector<Entry> entries;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) throw core::OsError(error, "Cannot read folder " + core::utf8_from_path(folder));
  // A failing increment turns the iterator into the end iterator, so the loop just stops; the
  // check after it tells a failure from a finished listing.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    Entry entry;
    entry.name = core::utf8_from_path(it->path().filename());
    std::error_code type_error;
    if (it->is_directory(type_error)) {
      entry.kind = it->is_symlink(type_error) ? Entry::Kind::folder_link : Entry::Kind::folder;
      if (!identity_of(it->path(), entry.id)) continue;  // gone since the listing
    } else if (!stamp_of(it->path(), entry.stamp)) {
      continue;
    }
    entries.push_back(std::move(entry));
  }
  if (error) throw core::OsError(error, "Cannot read folder " + core::utf8_from_path(folder));
  return entries;
}
#else
void fill_stamp(const struct stat& info, FileStamp& stamp) {
  stamp.size = static_cast<std::int64_t>(info.st_size);
#ifdef __APPLE__
  // Seconds and nanoseconds joined into one number: 5 s and 7 ns give 5000000007.
  stamp.mtime_ns = std::int64_t(info.st_mtimespec.tv_sec) * 1000000000 + info.st_mtimespec.tv_nsec;
#else
  stamp.mtime_ns = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#endif
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
}

bool stamp_of(const fs::path& path, FileStamp& stamp) {
  // A dangling link keeps its own stamp.
  struct stat info {};
  // stat follows a link; lstat is tried when that fails, which gives a dangling link its own
  // stamp. False means that neither found anything.
  if (::stat(path.c_str(), &info) != 0 && ::lstat(path.c_str(), &info) != 0) return false;
  fill_stamp(info, stamp);
  return true;
}

bool identity_of(const fs::path& folder, Identity& id) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  id = Identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return true;
}

// One listing and one stat per entry, relative to the open folder: no path
// is resolved again from the root.
std::vector<Entry> list_folder(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    throw core::OsError(std::error_code(errno, std::generic_category()),
                        "Cannot read folder " + core::utf8_from_path(folder));
  }
  const int fd = ::dirfd(dir);
  std::vector<Entry> entries;
  // readdir returns null both at the end and on failure, and errno alone tells them apart, so it
  // must be 0 before each call.
  errno = 0;
  while (const dirent* item = ::readdir(dir)) {
    const char* name = item->d_name;
    // Skips exactly "." and ".."; names such as ".a" or "..x" pass.
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    struct stat info {};
    // A regular file cannot be a link, so it needs neither following nor the second attempt.
    const bool plain_file = item->d_type == DT_REG;
    // Links are followed; a dangling one counts with its own stamp.
    if (::fstatat(fd, name, &info, plain_file ? AT_SYMLINK_NOFOLLOW : 0) != 0 &&
        (plain_file || ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)) {
      // `continue` skips the reset at the loop's end. Without this one, the errno of the failed
      // fstatat would make a normal end of the listing look like a read error.
      errno = 0;
      continue;  // gone since the listing
    }
    Entry entry;
    entry.name = name;
    if (S_ISDIR(info.st_mode)) {
      // `info` describes a link's target, so a linked folder looks like a real one here; the entry
      // type shows the difference. Some file systems report no type, and then a stat that does not
      // follow links decides.
      entry.kind = item->d_type == DT_DIR ? Entry::Kind::folder : Entry::Kind::folder_link;
      if (item->d_type != DT_DIR && item->d_type != DT_LNK) {
        struct stat own {};
        if (::fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode)) {
          entry.kind = Entry::Kind::folder_link;
        } else {
          entry.kind = Entry::Kind::folder;
        }
      }
      entry.id = Identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    } else {
      fill_stamp(info, entry.stamp);
    }
    entries.push_back(std::move(entry));
    errno = 0;
  }
  // Saved first, since closedir may change errno.
  const int error = errno;
  ::closedir(dir);
  if (error != 0) {
    throw core::OsError(std::error_code(error, std::generic_category()),
                        "Cannot read folder " + core::utf8_from_path(folder));
  }
  return entries;
}
#endif

// One recursive walk that appends to a shared snapshot. `above` grows and shrinks with the
// recursion; `keep` is held by reference and must outlive the walker.
struct Walker {
  FolderSnapshot& snapshot;
  const std::unordered_set<std::string>& keep;
  bool keep_all = false;
  // The folders from the project root down to the one being walked: a link to
  // one of them leads back up and is not followed. (Nothing else is cut, so a
  // Container's own walk gives the same stamps as the root's walk gives it.)
  std::unordered_set<Identity, IdentityHash> above;

  void walk(const fs::path& folder, const std::string& relative) {
    // A run's log folder adds no files, so its range is empty (begin equals end), but it is still
    // recorded below if wanted.
    const std::size_t begin = snapshot.files.size();
    std::vector<Entry> entries = list_folder(folder);
    const bool log_folder = std::any_of(entries.begin(), entries.end(), [](const Entry& e) {
      return e.kind == Entry::Kind::file && e.name == run_list_name;
    });
    if (!log_folder) {
      // Files by name, then folders by name, then links to folders, so that
      // real folders keep their own paths.
      std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.name < b.name;
      });
      const std::string prefix = relative.empty() ? std::string() : relative + "/";
      for (Entry& entry : entries) {
        if (entry.kind != Entry::Kind::file) continue;
        entry.stamp.path = prefix + entry.name;
        snapshot.files.push_back(std::move(entry.stamp));
      }
      for (const Entry& entry : entries) {
        // Folders whose names begin with a dot are skipped; files with such names were already
        // taken in the loop above.
        if (entry.kind == Entry::Kind::file || entry.name[0] == '.') continue;
        if (!above.insert(entry.id).second) continue;  // a link back up
        walk(folder / core::path_from_utf8(entry.name), prefix + entry.name);
        // Removed again after the visit, so that a sibling link to the same folder is still walked
        // under its own path.
        above.erase(entry.id);
      }
    }
    // Recorded after the recursion, so the range takes in everything below. If `a` starts at index
    // 10 with 2 files and `a/b` has 3, `a` gets [10, 15) and `a/b` gets [12, 15).
    if (keep_all || keep.count(relative)) snapshot.folders[relative] = {begin, snapshot.files.size()};
  }
};

}  // namespace

namespace {

FolderSnapshot walk_from(const std::string& folder, const std::string& relative, const std::vector<std::string>& keep,
                         bool keep_all) {
  FolderSnapshot snapshot;
  std::unordered_set<std::string> wanted(keep.begin(), keep.end());
  // An empty `keep` stands for the walked folder itself.
  if (wanted.empty()) wanted.insert(relative);
  Walker walker{snapshot, wanted, keep_all, {}};
  const fs::path top = core::path_from_utf8(folder);
  Identity id;
  if (identity_of(top, id)) walker.above.insert(id);
  // The folders between the project root and this one, as the root's walk has them.
  if (!relative.empty() && relative[0] != '/') {
    // One step up per path component: "a/b/c" has two slashes, so three parents are added, the
    // last being the project root. An absolute `relative` lies outside the project and has no such
    // parents.
    const auto levels = 1 + std::count(relative.begin(), relative.end(), '/');
    fs::path up = top;
    for (std::ptrdiff_t level = 0; level < levels; ++level) {
      up = up.parent_path();
      if (identity_of(up, id)) walker.above.insert(id);
    }
  }
  walker.walk(top, relative);
  return snapshot;
}

}  // namespace

FolderSnapshot snapshot_folder(const std::string& folder, const std::string& relative,
                               const std::vector<std::string>& keep) {
  return walk_from(folder, relative, keep, false);
}

FolderSnapshot snapshot_all_folders(const std::string& folder, const std::string& relative) {
  return walk_from(folder, relative, {}, true);
}

FileStamp stamp_file(const std::string& file, std::string path) {
  FileStamp stamp;
  stamp.path = std::move(path);
  // A file that cannot be stamped is marked with size -1, which no real file has, and the rest
  // zeroed so that two absent files compare equal.
  if (!stamp_of(core::path_from_utf8(file), stamp)) {
    stamp.size = -1;
    stamp.mtime_ns = 0;
    stamp.inode = 0;
  }
  return stamp;
}

std::string content_hash(const std::string& path) {
  std::ifstream in(core::path_from_utf8(path), std::ios::binary);
  if (!in) return "missing";
  std::uint64_t hash = fnv_offset;
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    // The last read is usually short and sets the fail bit, but gcount still gives the bytes it
    // got, so the tail is hashed too.
    hash = fnv1a(buffer, static_cast<std::size_t>(in.gcount()), hash);
  }
  // 16 hex digits and the closing zero; the format pads with zeros, so the length is fixed.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace dorv::analysis
