#pragma once
// What an incremental run compares: every file below a folder (folders whose
// names begin with a dot, and runs' log folders, left out) with its size,
// modification time and inode, and the content hash of a script. Paths are
// relative to the project root with forward slashes, so a record does not
// depend on where the project lives.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace dorv::analysis {

struct FileStamp {
  std::string path;  // relative to the project root (absolute when outside it)
  std::int64_t size = 0;  // -1: not there
  std::int64_t mtime_ns = 0;
  std::uint64_t inode = 0;

  bool operator==(const FileStamp&) const = default;
  // Same size, modification time and inode: the content is taken as unchanged.
  bool same_stamp(std::int64_t other_size, std::int64_t other_mtime, std::uint64_t other_inode) const {
    return size == other_size && mtime_ns == other_mtime && inode == other_inode;
  }
};

struct FolderSnapshot {
  // In walk order: each folder's files, then each subfolder's, so the files of
  // any folder below are one contiguous range.
  std::vector<FileStamp> files;
  struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  // By folder path relative to the root ("" for the walked folder's root);
  // only folders asked for are kept.
  std::unordered_map<std::string, Range> folders;
};

// The name of a run's list in its log folder (`run --log-dir`). A folder that
// holds it is a run's log folder: no snapshot looks into it, wherever it lies.
inline constexpr const char* run_list_name = ".dorv-run.json";

// Walks `folder` (absolute), whose path relative to the project root is
// `relative` ("" for the root). Links are followed, except one back up to a
// folder between the project root and the one that holds it (so no walk
// loops); files in a linked folder count under the link's path, and a folder
// reached by two paths counts under both. A dangling link counts with its
// own stamp. `keep` lists the relative folder paths whose ranges are wanted
// (empty: the walked folder only). Folders that cannot be read throw OsError
// naming them.
FolderSnapshot snapshot_folder(const std::string& folder, const std::string& relative,
                               const std::vector<std::string>& keep = {});
// As snapshot_folder, with the range of every folder kept (for a walk made
// before it is known which folders hold Containers).
FolderSnapshot snapshot_all_folders(const std::string& folder, const std::string& relative);

// The stamp of one file (links followed) under the name `path`; a file that
// is not there gets size -1.
FileStamp stamp_file(const std::string& file, std::string path);

// 64-bit FNV-1a of the file's bytes as 16 hex digits; a file that cannot be
// read hashes as "missing". (Scripts only: the recorded hashes stay comparable.)
std::string content_hash(const std::string& path);

}  // namespace dorv::analysis
