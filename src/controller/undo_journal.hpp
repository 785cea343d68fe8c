#pragma once
// What the desktop changed in a project since it was opened, kept so each
// change can be undone and redone. An operation is recorded by comparing the
// places it may touch before and after it runs: the project files there (object
// files, scripts files, notes) with their whole contents, and the folders by
// identity, so a renamed folder is told from a made or a removed one. The
// previous and new contents live under ROOT/.dorv/undo/ (reached only through
// core::StateFolder), bounded by a total size with the oldest changes dropped;
// a folder a change made is put there while the change is undone. Undo and redo
// refuse, changing nothing, when a file is no longer what the journal wrote.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dorv::controller {

// A folder compared before and after an operation: its project files, and its
// subfolders `depth` levels down (-1: all of them). The subfolders at the last
// level are told by identity only, which is enough to see one made, renamed or
// removed.
struct UndoScope {
  std::filesystem::path folder;
  int depth = 0;
};

// What one operation did.
struct UndoChange {
  struct File {
    std::filesystem::path path;                // where it is after the change
    std::optional<std::string> before, after;  // nothing: no such file
  };
  struct Rename {
    std::filesystem::path from, to;  // in the order they were done
  };
  std::string label;
  std::vector<std::filesystem::path> made;  // outermost folders the change made
  std::vector<Rename> renames;
  // Data files moved (into an Asset), with the folders as the change left them.
  std::vector<Rename> moved_files;
  std::vector<File> files;
  // Folders gone (to the trash): the trash brings them back, undo does not.
  std::vector<std::filesystem::path> removed;

  bool empty() const {
    return made.empty() && renames.empty() && moved_files.empty() && files.empty() && removed.empty();
  }
};

class UndoJournal {
 public:
  static constexpr std::uintmax_t default_cap = 64ull << 20;

  // An empty journal for the project at `root`, kept in a folder of its own
  // below ROOT/.dorv/undo that it holds locked, so desktops open on the same
  // project keep their own records. What a closed or crashed session left
  // there is cleared (folders it held go to the trash), as is the journal's
  // own folder when it is destroyed. DorvError when ROOT/.dorv or its undo
  // folder is a link.
  explicit UndoJournal(std::filesystem::path root, std::uintmax_t cap = default_cap);
  ~UndoJournal();
  UndoJournal(const UndoJournal&) = delete;
  UndoJournal& operator=(const UndoJournal&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Runs `operation` under the project's edit lock and records what it changed
  // in `scopes`, labelled `label` ("Exclude site-north"); an operation that
  // fails is recorded too, with what it left changed (usually nothing), before
  // its error goes on. Recording drops the changes undone before. False when
  // nothing was kept: nothing changed, the change is beyond the cap, or its
  // record could not be written (the change itself stands).
  bool record(const std::string& label, const std::vector<UndoScope>& scopes, const std::function<void()>& operation);
  // Records a change its caller describes itself (paths within the project).
  void record(UndoChange change);

  bool can_undo() const;
  bool can_redo() const;
  // The label of the change undo (redo) would take back (do again).
  std::optional<std::string> undo_label() const;
  std::optional<std::string> redo_label() const;

  // Puts back what the last change replaced and returns its label. DorvError
  // naming the file when one was changed since by someone else (or a folder is
  // missing or in the way), with nothing changed; a step that fails midway
  // puts back the steps before it.
  std::string undo();
  std::string redo();

  // The bytes of previous and new contents kept, which `cap` bounds.
  std::uintmax_t kept_bytes() const;

 private:
  struct Entry;
  void drop_redo();
  void drop_entry(Entry& entry);
  void keep_within_cap();
  std::filesystem::path state_folder() const;

  std::filesystem::path root_;
  std::uintmax_t cap_;
  std::string session_;  // its folder's name below ROOT/.dorv/undo
  int owner_fd_ = -1;    // holds the session's lock
  std::vector<Entry> entries_;
  std::size_t done_ = 0;  // entries_[0, done_) are done, the rest undone
  std::uint64_t next_ = 1;
};

// The comparison record() makes, on its own: takes the scopes' state now; the
// function returned tells what changed in them since.
std::function<UndoChange()> start_undo_recording(const std::vector<UndoScope>& scopes);

}  // namespace dorv::controller
