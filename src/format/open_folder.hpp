#pragma once
// A folder held open while a walk of the project reads it (the store's
// loader, `dorv check`, the desktop's parser): its listing, its sub-folders
// and its files are reached relative to it (openat on POSIX), one call each,
// without the kernel walking the whole path again, and its identity comes
// from the open folder itself (no second stat). Windows goes through paths.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "format/folder_listing.hpp"

namespace dorv::format {

class OpenFolder {
 public:
  // The folder at `path` (links followed); an error naming it when it cannot be opened.
  explicit OpenFolder(std::string path);
  OpenFolder(OpenFolder&& other) noexcept;
  OpenFolder& operator=(OpenFolder&&) = delete;
  OpenFolder(const OpenFolder&) = delete;
  ~OpenFolder();

  const std::string& path() const { return path_; }
  const FolderIdentity& identity() const { return identity_; }
  // `path()` joined with a single component `name`.
  std::string child(const std::string& name) const;

  // As list_folder: the names and kinds of its entries, links followed.
  FolderListing list() const;
  // As probe_folder: its object files as `test` counts them; the full
  // listing of a Container; the notes folder of an Asset.
  FolderListing probe(ObjectFileTest test = ObjectFileTest::any_entry) const;
  // Sub-folder `name`; nothing when it names no folder (gone, a file, a
  // dangling link or a loop of links). Other failures name it.
  std::optional<OpenFolder> sub(const std::string& name) const;
  // File `name` as core::read_file reads it (errors name its path).
  std::string read(const std::string& name) const;
  // The same, errors naming `path` (the caller's path of the file).
  std::string read(const std::string& name, const std::filesystem::path& path) const;
  // The note maps of the files in this folder, as read_notes gives them.
  // `holds_object_file`, when given, tells whether the listing held an entry
  // named as an object file (always true where that cannot be told).
  core::Json notes(bool* holds_object_file = nullptr) const;

  // The regular files in this folder (links followed), in listing order, with
  // their status-change time (creation on Windows): the desktop's notes.
  struct NoteFile {
    std::string name;
    std::chrono::system_clock::time_point changed;
  };
  std::vector<NoteFile> note_files() const;

  // Calls `each(name)` for every regular file in this folder (links
  // followed), in listing order; a listing that fails throws its error.
  void for_each_file(const std::function<void(const std::string&)>& each) const;
  // File `name` as core::read_file_unless_too_large reads it.
  std::optional<std::string> read_unless_too_large(const std::string& name) const;
  // What `name` leads to, links followed, as std::filesystem::status tells it
  // (an error reads as a status that is not known).
  std::filesystem::file_status status(const std::string& name) const;

  // Lets go of the folder: later calls open what they need by path. Keeps
  // the number of folders held open bounded on deep trees.
  void release();

 private:
  OpenFolder(std::string path, int fd);
  // The folder's entries (names and listed kinds) when one read of the
  // listing gives them all; false when it does not or the listing fails.
  bool list_in_one_read(std::vector<std::pair<std::string, unsigned char>>& entries) const;
  // probe() from the folder's entries.
  FolderListing probe_listed(const std::vector<std::pair<std::string, unsigned char>>& entries,
                             ObjectFileTest test) const;
  std::string path_;
  int fd_ = -1;
  mutable bool listed_ = false;
  // Names inside may be looked up (false: listed, but never entered).
  bool searchable_ = true;
  FolderIdentity identity_;
};

}  // namespace dorv::format
