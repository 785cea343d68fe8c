#include "controller/undo_journal.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <sstream>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "controller/dorv_error.hpp"
#include "controller/resource_ops/trash.hpp"
#include "core/atomic_write.hpp"
#include "core/paths.hpp"
#include "core/state_folder.hpp"
#include "format/edit_lock.hpp"
#include "format/names.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;

namespace {

// Larger files are no project files a desktop change writes; leaving them out
// keeps a snapshot cheap.
constexpr std::uintmax_t max_tracked_file = 8u << 20;

std::string text(const fs::path& path) { return core::utf8_from_path(path); }

using Key = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

std::optional<Key> folder_key(const fs::path& folder) {
  struct stat entry {};
  if (::lstat(folder.c_str(), &entry) != 0 || !S_ISDIR(entry.st_mode)) return std::nullopt;
  return Key{static_cast<std::uint64_t>(entry.st_dev), static_cast<std::uint64_t>(entry.st_ino)};
}

std::optional<std::string> read_regular(const fs::path& file) {
  std::error_code error;
  const auto status = fs::symlink_status(file, error);
  if (error || !fs::is_regular_file(status)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the desktop writes: object and scripts files ("_container.json",
// "_container-removed.json", ...), and every note.
bool tracked_file(const fs::path& folder, const std::string& name) {
  if (folder.filename() == fs::path(format::notes_folder_name)) return true;
  return name.size() > 5 && name.front() == '_' && name.ends_with(".json");
}

struct FolderState {
  fs::path path;
  std::optional<Key> parent;
  bool walked = false;
  std::map<std::string, std::string> files;
  // Other files by identity only: a data file moved into an Asset is told
  // from one copied there.
  std::map<std::string, Key> data_files;
};

std::optional<Key> file_key(const fs::path& file) {
  struct stat entry {};
  if (::lstat(file.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return std::nullopt;
  return Key{static_cast<std::uint64_t>(entry.st_dev), static_cast<std::uint64_t>(entry.st_ino)};
}

using Snapshot = std::map<Key, FolderState>;

void walk(const fs::path& folder, int depth, std::optional<Key> parent, Snapshot& out) {
  const auto key = folder_key(folder);
  if (!key) return;
  FolderState& state = out[*key];
  if (state.walked) return;
  state.path = folder;
  if (!state.parent) state.parent = parent;
  state.walked = true;
  std::error_code error;
  std::vector<fs::path> subfolders;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const auto status = it->symlink_status(error);
    if (error) break;
    const std::string name = text(it->path().filename());
    if (fs::is_directory(status)) {
      if (name != format::state_folder_name) subfolders.push_back(it->path());
    } else if (fs::is_regular_file(status) && tracked_file(folder, name)) {
      if (it->file_size(error) > max_tracked_file || error) continue;
      if (auto content = read_regular(it->path())) state.files.emplace(name, std::move(*content));
    } else if (fs::is_regular_file(status)) {
      if (const auto key = file_key(it->path())) state.data_files.emplace(name, *key);
    }
  }
  for (const auto& sub : subfolders) {
    if (depth != 0) {
      walk(sub, depth < 0 ? depth : depth - 1, key, out);
    } else if (const auto sub_key = folder_key(sub)) {
      FolderState& child = out[*sub_key];
      if (!child.walked) child = FolderState{sub, key, false, {}, {}};
    }
  }
}

// Where a scope's folder is now: where it was, or renamed within the folder
// above it.
std::optional<fs::path> find_now(const fs::path& was, const Key& key) {
  if (folder_key(was) == key) return was;
  std::error_code error;
  for (fs::directory_iterator it(was.parent_path(), error), end; !error && it != end; it.increment(error)) {
    if (folder_key(it->path()) == key) return it->path();
  }
  return std::nullopt;
}

std::size_t depth_of(const fs::path& path) { return static_cast<std::size_t>(std::distance(path.begin(), path.end())); }

UndoChange compare(const Snapshot& before, const Snapshot& after) {
  UndoChange change;
  for (const auto& [key, now] : after) {
    const auto was = before.find(key);
    if (was == before.end()) {
      // Only the outermost of the folders made.
      if (!now.parent || before.count(*now.parent)) change.made.push_back(now.path);
      continue;
    }
    if (was->second.path != now.path) {
      const bool moved = was->second.parent != now.parent || was->second.path.filename() != now.path.filename();
      if (moved) {
        // `from` with the folders above already renamed: undo goes inner
        // first and redo outer first, so they are when it is used.
        fs::path from = was->second.path;
        if (was->second.parent) {
          if (const auto above = after.find(*was->second.parent); above != after.end()) {
            from = above->second.path / was->second.path.filename();
          }
        }
        change.renames.push_back({from, now.path});
      }
    }
    if (!was->second.walked || !now.walked) continue;
    std::set<std::string> names;
    for (const auto& [name, content] : was->second.files) names.insert(name);
    for (const auto& [name, content] : now.files) names.insert(name);
    for (const auto& name : names) {
      const auto old_file = was->second.files.find(name);
      const auto new_file = now.files.find(name);
      std::optional<std::string> old_content, new_content;
      if (old_file != was->second.files.end()) old_content = old_file->second;
      if (new_file != now.files.end()) new_content = new_file->second;
      if (old_content != new_content) change.files.push_back({now.path / name, old_content, new_content});
    }
  }
  for (const auto& [key, was] : before) {
    if (after.count(key)) continue;
    if (!was.parent || after.count(*was.parent)) change.removed.push_back(was.path);
  }
  // Data files moved: where each was, read with the folders as the change
  // left them (both undo and redo move files with the folders so).
  std::map<Key, fs::path> moved_from;
  for (const auto& [key, was] : before) {
    const auto now = after.find(key);
    if (!was.walked || now == after.end()) continue;
    for (const auto& [name, file] : was.data_files) moved_from[file] = now->second.path / name;
  }
  for (const auto& [key, now] : after) {
    if (!now.walked) continue;
    for (const auto& [name, file] : now.data_files) {
      const auto from = moved_from.find(file);
      if (from != moved_from.end() && from->second != now.path / name) {
        change.moved_files.push_back({from->second, now.path / name});
      }
    }
  }
  // Outer renames first, so each `from` holds once those above are done.
  std::stable_sort(change.renames.begin(), change.renames.end(),
                   [](const auto& a, const auto& b) { return depth_of(a.to) < depth_of(b.to); });
  return change;
}

// A step of an undo or redo and the step that takes it back.
struct Step {
  std::function<void()> apply, revert;
};

void run_steps(const std::vector<Step>& steps) {
  std::size_t done = 0;
  try {
    for (; done < steps.size(); ++done) steps[done].apply();
  } catch (...) {
    while (done > 0) {
      try {
        steps[--done].revert();
      } catch (...) {
        // The first error is the one to tell.
      }
    }
    throw;
  }
}

void put_file(const fs::path& path, const std::optional<std::string>& content) {
  if (content) {
    core::write_file_atomic(path, *content);
  } else {
    std::error_code error;
    fs::remove(path, error);
    if (error) throw core::OsError(error, "Could not remove " + text(path));
  }
}

void rename_folder(const fs::path& from, const fs::path& to) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(to, error))) {
    throw DorvError("Could not rename " + text(from) + " to " + text(to) + ": something is there.");
  }
  fs::rename(from, to, error);
  if (error) throw core::OsError(error, "Could not rename " + text(from) + " to " + text(to));
}

bool real_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(path, error));
}

bool present(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// What lies in a folder, by path, size and time: a folder a change made is
// put away whole by its undo, so anything added or changed there since
// (a script's output) makes the undo refuse.
std::string folder_signature(const fs::path& folder) {
  std::vector<std::string> lines;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code entry_error;
    const auto status = it->symlink_status(entry_error);
    std::string line = text(it->path().lexically_relative(folder));
    if (fs::is_regular_file(status)) {
      const auto time = fs::last_write_time(it->path(), entry_error).time_since_epoch().count();
      line += "\t" + std::to_string(it->file_size(entry_error)) + "\t" + std::to_string(time);
    } else if (fs::is_directory(status)) {
      line += "/";
    }
    lines.push_back(std::move(line));
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

}  // namespace

std::function<UndoChange()> start_undo_recording(const std::vector<UndoScope>& scopes) {
  auto before = std::make_shared<Snapshot>();
  std::vector<std::pair<UndoScope, std::optional<Key>>> places;
  for (const auto& scope : scopes) {
    walk(scope.folder, scope.depth, std::nullopt, *before);
    places.emplace_back(scope, folder_key(scope.folder));
  }
  return [before, places] {
    Snapshot after;
    for (const auto& [scope, key] : places) {
      if (!key) continue;
      if (const auto now = find_now(scope.folder, *key)) walk(*now, scope.depth, std::nullopt, after);
    }
    return compare(*before, after);
  };
}

// A change as kept: the contents in files of the entry's folder.
struct UndoJournal::Entry {
  struct File {
    fs::path path;
    bool had_before = false, has_after = false;
    std::uintmax_t bytes = 0;
  };
  std::uint64_t id = 0;
  std::string label;
  std::vector<fs::path> made;
  std::vector<std::string> made_signatures;
  std::vector<UndoChange::Rename> renames;
  std::vector<UndoChange::Rename> moved_files;
  std::vector<File> files;
  std::uintmax_t bytes = 0;

  fs::path base;  // ROOT/.dorv-relative folder of the session
  fs::path folder() const { return base / std::to_string(id); }
  fs::path before(std::size_t i) const { return folder() / (std::to_string(i) + ".before"); }
  fs::path after(std::size_t i) const { return folder() / (std::to_string(i) + ".after"); }
  // Under its own name, which the trash then shows.
  fs::path stored(std::size_t i) const { return folder() / ("made-" + std::to_string(i)) / made[i].filename(); }
};

namespace {

// The folders an undone "Make" put away in the entry folder `entry` go to the
// trash, which keeps what the user made. False when one could not.
bool trash_put_away(const fs::path& entry) {
  bool all = true;
  std::error_code error;
  for (fs::directory_iterator it(entry, error), end; !error && it != end; it.increment(error)) {
    // Only a real folder is looked into: one planted as a link to elsewhere
    // would have what it names trashed.
    if (!text(it->path().filename()).starts_with("made-") || !real_folder(it->path())) continue;
    std::error_code in_made;
    for (fs::directory_iterator made(it->path(), in_made), made_end; !in_made && made != made_end;
         made.increment(in_made)) {
      try {
        move_to_trash(text(made->path()));
      } catch (const core::Error&) {
        all = false;
      }
    }
  }
  return all;
}

constexpr const char* session_prefix = "session-";
constexpr const char* owner_file = "owner.lock";

std::string new_session_name() {
  std::random_device random;
  std::ostringstream name;
  name << session_prefix << ::getpid() << '-' << std::hex << random() << random();
  return name.str();
}

// Whether a desktop still holds the session folder `name` (its owner lock is
// taken). Folders of the earlier layout, and sessions whose lock is free or
// missing, are left over from a desktop that is gone.
bool session_alive(const core::StateFolder& state, const std::string& name) {
  if (!name.starts_with(session_prefix)) return false;
  int fd = -1;
  try {
    fd = state.open_file(fs::path("undo") / name / owner_file, O_RDWR);
  } catch (const core::Error&) {
    return false;
  }
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// Clears what a session left in ROOT/.dorv/undo/`name`: its put-away folders
// go to the trash; a folder whose content could not be trashed stays.
void clear_session(const core::StateFolder& state, const std::string& name) {
  const fs::path folder = state.path() / "undo" / name;
  bool all = true;
  if (real_folder(folder)) {
    if (!name.starts_with(session_prefix)) {
      all = trash_put_away(folder);  // an entry folder of the earlier layout
    } else {
      std::error_code error;
      for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (real_folder(it->path()) && !trash_put_away(it->path())) all = false;
      }
    }
  }
  if (all) state.remove(fs::path("undo") / name);
}

}  // namespace

UndoJournal::UndoJournal(fs::path root, std::uintmax_t cap)
    : root_(std::move(root)), cap_(cap), session_(new_session_name()) {
  const core::StateFolder state(state_folder());
  state.make_folders("undo");
  // Another desktop open on the project keeps its records; what a closed or
  // crashed one left is cleared.
  std::vector<std::string> left;
  std::error_code error;
  for (fs::directory_iterator it(state.path() / "undo", error), end; !error && it != end; it.increment(error)) {
    left.push_back(text(it->path().filename()));
  }
  for (const auto& name : left) {
    if (!session_alive(state, name)) clear_session(state, name);
  }
  owner_fd_ = state.open_file(fs::path("undo") / session_ / owner_file, O_RDWR | O_CREAT);
  if (::flock(owner_fd_, LOCK_EX | LOCK_NB) != 0) {
    const int cause = errno;
    ::close(owner_fd_);
    throw core::OsError(cause, text(state.path() / "undo" / session_ / owner_file));
  }
}

UndoJournal::~UndoJournal() {
  ::close(owner_fd_);
  try {
    const core::StateFolder state(state_folder());
    clear_session(state, session_);
  } catch (const std::exception&) {
    // Left for the next desktop to clear.
  }
}

fs::path UndoJournal::state_folder() const { return root_ / format::state_folder_name; }

bool UndoJournal::can_undo() const { return done_ > 0; }
bool UndoJournal::can_redo() const { return done_ < entries_.size(); }

std::optional<std::string> UndoJournal::undo_label() const {
  if (!can_undo()) return std::nullopt;
  return entries_[done_ - 1].label;
}

std::optional<std::string> UndoJournal::redo_label() const {
  if (!can_redo()) return std::nullopt;
  return entries_[done_].label;
}

std::uintmax_t UndoJournal::kept_bytes() const {
  std::uintmax_t total = 0;
  for (const auto& entry : entries_) total += entry.bytes;
  return total;
}

bool UndoJournal::record(const std::string& label, const std::vector<UndoScope>& scopes,
                         const std::function<void()>& operation) {
  const format::EditLock lock(root_);
  const auto changed = start_undo_recording(scopes);
  // The operation's outcome stands whatever happens to its record (a renamed
  // root has taken the journal's folder along): it is only not undone.
  const auto keep = [&] {
    try {
      UndoChange change = changed();
      change.label = label;
      const bool any = !change.empty();
      record(std::move(change));
      return any && can_undo() && *undo_label() == label;
    } catch (const core::Error&) {
      return false;
    } catch (const std::filesystem::filesystem_error&) {
      return false;
    }
  };
  try {
    operation();
  } catch (...) {
    keep();
    throw;
  }
  return keep();
}

void UndoJournal::record(UndoChange change) {
  // A folder gone to the trash comes back from there: only the rest of a
  // change is undone.
  if (change.made.empty() && change.renames.empty() && change.files.empty() && change.moved_files.empty()) return;
  drop_redo();
  const core::StateFolder state(state_folder());
  Entry entry;
  entry.id = next_++;
  entry.base = fs::path("undo") / session_;
  entry.label = std::move(change.label);
  entry.made = std::move(change.made);
  for (const auto& made : entry.made) entry.made_signatures.push_back(folder_signature(made));
  entry.renames = std::move(change.renames);
  entry.moved_files = std::move(change.moved_files);
  try {
    for (std::size_t i = 0; i < change.files.size(); ++i) {
      const auto& file = change.files[i];
      Entry::File kept{file.path, file.before.has_value(), file.after.has_value(), 0};
      if (file.before) state.write_file(entry.before(i), *file.before), kept.bytes += file.before->size();
      if (file.after) state.write_file(entry.after(i), *file.after), kept.bytes += file.after->size();
      entry.bytes += kept.bytes;
      entry.files.push_back(std::move(kept));
    }
  } catch (...) {
    state.remove(entry.folder());
    throw;
  }
  entries_.push_back(std::move(entry));
  done_ = entries_.size();
  keep_within_cap();
}

void UndoJournal::drop_entry(Entry& entry) {
  const core::StateFolder state(state_folder());
  bool kept = false;
  for (std::size_t i = 0; i < entry.made.size(); ++i) {
    if (!present(state.path() / entry.stored(i))) continue;
    try {
      // From where it was made when that place is free, so the trash puts it
      // back there.
      if (!present(entry.made[i])) {
        state.move_out(entry.stored(i), entry.made[i]);
        move_to_trash(text(entry.made[i]));
      } else {
        // The way there holds no link (make_folders refuses one).
        state.make_folders(entry.stored(i).parent_path());
        move_to_trash(text(state.path() / entry.stored(i)));
      }
    } catch (const core::Error&) {
      kept = true;  // what the user made is never deleted; it stays in the folder
    }
  }
  if (!kept) state.remove(entry.folder());
}

void UndoJournal::drop_redo() {
  while (entries_.size() > done_) {
    drop_entry(entries_.back());
    entries_.pop_back();
  }
}

void UndoJournal::keep_within_cap() {
  std::size_t drop = 0;
  std::uintmax_t total = kept_bytes();
  while (drop < done_ && total > cap_) total -= entries_[drop++].bytes;
  for (std::size_t i = 0; i < drop; ++i) drop_entry(entries_[i]);
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(drop));
  done_ -= drop;
}

std::string UndoJournal::undo() {
  if (!can_undo()) throw DorvError("There is nothing to undo.");
  const format::EditLock lock(root_);
  const core::StateFolder state(state_folder());
  Entry& entry = entries_[done_ - 1];
  const std::string refused = "Cannot undo \"" + entry.label + "\": ";
  // Everything is checked before anything changes.
  std::vector<std::optional<std::string>> befores, afters;
  for (std::size_t i = 0; i < entry.files.size(); ++i) {
    const auto& file = entry.files[i];
    auto after = file.has_after ? state.read_file(entry.after(i)) : std::nullopt;
    if (file.has_after && !after) throw DorvError(refused + "its record in " + text(state.path()) + " is missing.");
    if (read_regular(file.path) != after) {
      throw DorvError(refused + text(file.path) + " was changed since; it is left as it is.");
    }
    auto before = file.had_before ? state.read_file(entry.before(i)) : std::nullopt;
    if (file.had_before && !before) throw DorvError(refused + "its record in " + text(state.path()) + " is missing.");
    befores.push_back(std::move(before));
    afters.push_back(std::move(after));
  }
  for (std::size_t i = 0; i < entry.made.size(); ++i) {
    const fs::path& made = entry.made[i];
    if (!real_folder(made)) throw DorvError(refused + text(made) + " is no longer there.");
    if (folder_signature(made) != entry.made_signatures[i]) {
      throw DorvError(refused + "something in " + text(made) + " was changed since; it is left as it is.");
    }
  }
  for (const auto& rename : entry.renames) {
    if (!present(rename.to)) throw DorvError(refused + text(rename.to) + " is no longer there.");
    if (present(rename.from)) throw DorvError(refused + text(rename.from) + " is there again.");
  }
  for (const auto& move : entry.moved_files) {
    if (!present(move.to)) throw DorvError(refused + text(move.to) + " is no longer there.");
    if (present(move.from)) throw DorvError(refused + text(move.from) + " is there again.");
  }
  std::vector<Step> steps;
  for (std::size_t i = 0; i < entry.files.size(); ++i) {
    const fs::path path = entry.files[i].path;
    steps.push_back({[path, content = befores[i]] { put_file(path, content); },
                     [path, content = afters[i]] { put_file(path, content); }});
  }
  for (const auto& move : entry.moved_files) {
    steps.push_back({[move] { rename_folder(move.to, move.from); }, [move] { rename_folder(move.from, move.to); }});
  }
  for (std::size_t i = 0; i < entry.made.size(); ++i) {
    const fs::path made = entry.made[i], stored = entry.stored(i);
    steps.push_back({[&state, made, stored] { state.move_in(made, stored); },
                     [&state, made, stored] { state.move_out(stored, made); }});
  }
  for (auto it = entry.renames.rbegin(); it != entry.renames.rend(); ++it) {
    const auto rename = *it;
    steps.push_back(
        {[rename] { rename_folder(rename.to, rename.from); }, [rename] { rename_folder(rename.from, rename.to); }});
  }
  run_steps(steps);
  --done_;
  return entry.label;
}

std::string UndoJournal::redo() {
  if (!can_redo()) throw DorvError("There is nothing to redo.");
  const format::EditLock lock(root_);
  const core::StateFolder state(state_folder());
  Entry& entry = entries_[done_];
  const std::string refused = "Cannot redo \"" + entry.label + "\": ";
  for (const auto& rename : entry.renames) {
    if (!present(rename.from)) throw DorvError(refused + text(rename.from) + " is no longer there.");
    if (present(rename.to)) throw DorvError(refused + text(rename.to) + " is in the way.");
  }
  for (std::size_t i = 0; i < entry.made.size(); ++i) {
    if (present(entry.made[i])) throw DorvError(refused + text(entry.made[i]) + " is in the way.");
    if (!present(state.path() / entry.stored(i))) {
      throw DorvError(refused + "its record in " + text(state.path()) + " is missing.");
    }
  }
  // File paths are where the change left them: checked once the renames are
  // done, so compare them through the renames' inverse.
  const auto path_before_renames = [&](fs::path path) {
    for (auto it = entry.renames.rbegin(); it != entry.renames.rend(); ++it) {
      if (const auto below = core::path_below(it->to, path)) path = below->empty() ? it->from : it->from / *below;
    }
    return path;
  };
  std::vector<std::optional<std::string>> befores, afters;
  for (std::size_t i = 0; i < entry.files.size(); ++i) {
    const auto& file = entry.files[i];
    auto before = file.had_before ? state.read_file(entry.before(i)) : std::nullopt;
    if (file.had_before && !before) throw DorvError(refused + "its record in " + text(state.path()) + " is missing.");
    const fs::path now = path_before_renames(file.path);
    if (read_regular(now) != before) throw DorvError(refused + text(now) + " was changed since; it is left as it is.");
    auto after = file.has_after ? state.read_file(entry.after(i)) : std::nullopt;
    if (file.has_after && !after) throw DorvError(refused + "its record in " + text(state.path()) + " is missing.");
    befores.push_back(std::move(before));
    afters.push_back(std::move(after));
  }
  for (const auto& move : entry.moved_files) {
    // Where it waits until the folders are renamed; a file in the way at
    // `to` stops the redo when its step comes, undoing the steps before.
    const fs::path waiting = path_before_renames(move.from);
    if (!present(waiting)) throw DorvError(refused + text(waiting) + " is no longer there.");
  }
  std::vector<Step> steps;
  for (const auto& rename : entry.renames) {
    steps.push_back(
        {[rename] { rename_folder(rename.from, rename.to); }, [rename] { rename_folder(rename.to, rename.from); }});
  }
  for (std::size_t i = 0; i < entry.made.size(); ++i) {
    const fs::path made = entry.made[i], stored = entry.stored(i);
    steps.push_back({[&state, made, stored] { state.move_out(stored, made); },
                     [&state, made, stored] { state.move_in(made, stored); }});
  }
  for (const auto& move : entry.moved_files) {
    steps.push_back({[move] { rename_folder(move.from, move.to); }, [move] { rename_folder(move.to, move.from); }});
  }
  for (std::size_t i = 0; i < entry.files.size(); ++i) {
    const fs::path path = entry.files[i].path;
    steps.push_back({[path, content = afters[i]] { put_file(path, content); },
                     [path, content = befores[i]] { put_file(path, content); }});
  }
  run_steps(steps);
  ++done_;
  return entry.label;
}

}  // namespace dorv::controller
