#include "analysis/file_snapshot.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "core/errors.hpp"
#include "core/paths.hpp"

namespace dorv::analysis {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t fnv_offset = 14695981039346656037ull;
constexpr std::uint64_t fnv_prime = 1099511628211ull;

std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t hash = fnv_offset) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * fnv_prime;
  return hash;
}

// Spreads the bits so that sums of hashes of similar stamps do not cancel out.
std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

bool stamp_of(const fs::path& path, FileStamp& stamp) {
#ifdef _WIN32
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return false;
  const auto time = fs::last_write_time(path, error);
  if (error) return false;
  stamp.size = static_cast<std::int64_t>(size);
  stamp.mtime_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  return true;
#else
  // One stat for both (the library's calls would take one each); a dangling link keeps its own.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 && ::lstat(path.c_str(), &info) != 0) return false;
  stamp.size = static_cast<std::int64_t>(info.st_size);
#ifdef __APPLE__
  stamp.mtime_ns = std::int64_t(info.st_mtimespec.tv_sec) * 1000000000 + info.st_mtimespec.tv_nsec;
#else
  stamp.mtime_ns = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#endif
  return true;
#endif
}

// The real folder a path leads to, so that each is walked once.
struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const Identity&) const = default;
};
struct IdentityHash {
  std::size_t operator()(const Identity& id) const { return std::hash<std::uint64_t>()(id.inode * 31 + id.device); }
};

bool identity_of(const fs::path& folder, Identity& id) {
#ifdef _WIN32
  std::error_code error;
  const fs::path real = fs::canonical(folder, error);
  if (error) return false;
  id = Identity{0, std::hash<std::string>()(core::utf8_from_path(real))};
  return true;
#else
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  id = Identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return true;
#endif
}

struct Walker {
  FolderSnapshot& snapshot;
  const std::unordered_set<std::string>& keep;
  // The folders from the project root down to the one being walked: a link to
  // one of them leads back up and is not followed. (Nothing else is cut, so a
  // Container's own walk gives the same stamps as the root's walk gives it.)
  std::unordered_set<Identity, IdentityHash> above;

  std::uint64_t walk(const fs::path& folder, const std::string& relative) {
    const std::size_t begin = snapshot.files.size();
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::vector<std::string> links;  // to folders: walked after the real ones, so those keep their own paths
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) throw core::OsError(error, "Cannot read folder " + core::utf8_from_path(folder));
    bool log_folder = false;
    for (; it != fs::directory_iterator(); it.increment(error)) {
      std::string name = core::utf8_from_path(it->path().filename());
      std::error_code type_error;
      if (it->is_directory(type_error)) {
        if (!name.empty() && name[0] == '.') continue;
        (it->is_symlink(type_error) ? links : folders).push_back(std::move(name));
      } else {
        if (name == run_list_name) log_folder = true;
        files.push_back(std::move(name));
      }
    }
    if (error) throw core::OsError(error, "Cannot read folder " + core::utf8_from_path(folder));
    std::uint64_t digest = 0;
    if (!log_folder) {
      std::sort(files.begin(), files.end());
      std::sort(folders.begin(), folders.end());
      std::sort(links.begin(), links.end());
      folders.insert(folders.end(), links.begin(), links.end());
      const std::string prefix = relative.empty() ? std::string() : relative + "/";
      for (const auto& name : files) {
        FileStamp stamp;
        stamp.path = prefix + name;
        // A file gone between the listing and the look counts as gone.
        if (!stamp_of(folder / core::path_from_utf8(name), stamp)) continue;
        digest += stamp_hash(stamp);
        snapshot.files.push_back(std::move(stamp));
      }
      for (const auto& name : folders) {
        const fs::path sub = folder / core::path_from_utf8(name);
        Identity id;
        // A link back up, or gone since the listing.
        if (!identity_of(sub, id) || !above.insert(id).second) continue;
        digest += walk(sub, prefix + name);
        above.erase(id);
      }
    }
    if (keep.count(relative)) snapshot.folders[relative] = {begin, snapshot.files.size(), digest};
    return digest;
  }
};

}  // namespace

std::uint64_t stamp_hash(const FileStamp& stamp) {
  std::uint64_t hash = fnv1a(stamp.path.data(), stamp.path.size());
  hash = fnv1a(&stamp.size, sizeof stamp.size, hash);
  hash = fnv1a(&stamp.mtime_ns, sizeof stamp.mtime_ns, hash);
  return mix(hash);
}

std::uint64_t digest_of(const std::vector<FileStamp>& files, std::size_t begin, std::size_t end) {
  std::uint64_t digest = 0;
  for (std::size_t i = begin; i < end; ++i) digest += stamp_hash(files[i]);
  return digest;
}

FolderSnapshot snapshot_folder(const std::string& folder, const std::string& relative,
                               const std::vector<std::string>& keep) {
  FolderSnapshot snapshot;
  std::unordered_set<std::string> wanted(keep.begin(), keep.end());
  if (wanted.empty()) wanted.insert(relative);
  Walker walker{snapshot, wanted, {}};
  const fs::path top = core::path_from_utf8(folder);
  Identity id;
  if (identity_of(top, id)) walker.above.insert(id);
  // The folders between the project root and this one, as the root's walk has them.
  if (!relative.empty() && relative[0] != '/') {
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

FileStamp stamp_file(const std::string& file, std::string path) {
  FileStamp stamp;
  stamp.path = std::move(path);
  if (!stamp_of(core::path_from_utf8(file), stamp)) {
    stamp.size = -1;
    stamp.mtime_ns = 0;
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
    hash = fnv1a(buffer, static_cast<std::size_t>(in.gcount()), hash);
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace dorv::analysis
