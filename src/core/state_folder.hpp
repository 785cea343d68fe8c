#pragma once
// Dorv's own files in a project (ROOT/.dorv: the locks, the run state, logs,
// Slurm records) are written without following any link there: a project
// received as an archive or a clone may carry a planted link (run.lock ->
// ~/notes.txt), and a write through it would land on whatever it names. The
// folder is opened once without following a link, and every folder and file
// below it is reached from that descriptor the same way.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorv::core {

class StateFolder {
 public:
  // Opens `folder`, made when missing (the folder above it is taken as it is).
  // DorvError naming it when it is a link or no folder; OsError naming it,
  // with the cause, when it cannot be made or opened.
  explicit StateFolder(const std::filesystem::path& folder);
  ~StateFolder();
  StateFolder(const StateFolder&) = delete;
  StateFolder& operator=(const StateFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Opens the file `relative` (a path below the folder, no ".."), its
  // folders made when missing, with `flags` (O_RDWR | O_CREAT, ...) and never
  // through a link. The descriptor is the caller's to close. OsError naming
  // the file.
  int open_file(const std::filesystem::path& relative, int flags, int mode = 0644) const;
  // Makes the folder `relative` and the missing ones above it. With
  // `exclusive`, false when the folder was there already.
  bool make_folders(const std::filesystem::path& relative, bool exclusive = false) const;
  // Replaces the file `relative` whole, as core::write_file_atomic does.
  void write_file(const std::filesystem::path& relative, std::string_view content) const;
  // The whole content of the file `relative`; nothing when it is missing.
  std::optional<std::string> read_file(const std::filesystem::path& relative) const;
  // Removes the file or folder tree `relative` (links below it are removed,
  // never followed); nothing when it is missing.
  void remove(const std::filesystem::path& relative) const;
  // Renames `source` (outside the folder) to `relative`, and back; the folders
  // above `relative` made when missing. Never replaces what is at the target:
  // OsError naming both.
  void move_in(const std::filesystem::path& source, const std::filesystem::path& relative) const;
  void move_out(const std::filesystem::path& relative, const std::filesystem::path& target) const;
  // The names of the regular files in the folder `relative`; none when it is not there.
  std::vector<std::string> file_names(const std::filesystem::path& relative) const;
  // Removes the file `relative`; false when it was not there.
  bool remove_file(const std::filesystem::path& relative) const;

 private:
  // The folder `relative` opened (made when `make`), never through a link.
  int open_folder(const std::filesystem::path& relative, bool make, bool* made = nullptr) const;
  std::filesystem::path path_;
  int fd_ = -1;
};

// The path from `folder` to `target` when `target` lies below it (both
// taken lexically), else nothing.
std::optional<std::filesystem::path> path_below(const std::filesystem::path& folder,
                                                const std::filesystem::path& target);

// Writes `target` whole, its missing folders made: through the StateFolder
// `state_folder` when the target lies below it, as given otherwise (a folder
// the user named, such as a --log-dir).
void write_state_file(const std::filesystem::path& state_folder, const std::filesystem::path& target,
                      std::string_view content);
// Makes `folder` and the missing folders above it, by the same rule.
void make_state_folders(const std::filesystem::path& state_folder, const std::filesystem::path& folder);

}  // namespace dorv::core
