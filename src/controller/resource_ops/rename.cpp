/*
 * Plans a folder rename together with the edits it forces on stored paths elsewhere in the
 * project, then carries both out or takes them back. make_plan() walks the project from its root,
 * parses the files that can hold stored paths and keeps an edited copy in memory of those that
 * change. Both public entry points go through it, so a preview and a real rename follow the same
 * rules. The real rename checks and plans under the edit lock, turns every edit into text, moves
 * the folder and only then writes the files. An Undo object tracks those last steps and reverses
 * them if one throws.
 */
#include "controller/resource_ops/rename.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "controller/dorv_error.hpp"
#include "controller/paths.hpp"
#include "controller/resource_ops/classify.hpp"
#include "controller/resource_ops/folder_rules.hpp"
#include "controller/resource_ops/ids.hpp"
#include "controller/text.hpp"
#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "core/json.hpp"
#include "core/paths.hpp"
#include "format/edit_lock.hpp"
#include "format/names.hpp"
#include "format/probe.hpp"
#include "format/stored_paths.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;
using core::Json;

namespace {

// A project file that holds stored paths, and what it holds after the rename.
struct FileEdit {
  std::string file;   // before the rename
  std::string moved;  // after it (the same unless inside the renamed folder)
  // The exact text read from disk, which Undo writes back, so a rollback does not depend on
  // reformatting the JSON.
  std::string old_text;
  Json content;
  bool changed = false;
};

// `rename` is what callers get back, and `edits` holds the file contents needed to carry it out.
// rewrite() adds to `rename.changes` while make_plan() fills `edits`.
struct Plan {
  FolderRename rename;
  std::vector<FileEdit> edits;  // only files that change
};

bool is_link(const fs::path& path) {
  std::error_code ignored;
  return fs::is_symlink(fs::symlink_status(path, ignored));
}

// Looks at the entry itself without following links, so a dangling link still counts as something
// occupying the path.
bool present(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

// Whether `path` is `folder` or lies inside it (both normalised).
bool within(const std::string& path, const std::string& folder) {
  if (path == folder) return true;
  // The separator check keeps siblings apart: "/p/tree2" starts with "/p/tree", but the next
  // character is "2", so it is not inside.
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         format::is_separator(path[folder.size()], core::host_os());
}

// Swaps the leading folder and keeps the rest: with folder "/p/a" and target "/p/b", "/p/a/x.json"
// becomes "/p/b/x.json". Paths outside the folder come back unchanged.
std::string moved_path(const std::string& path, const std::string& folder, const std::string& target) {
  return within(path, folder) ? target + path.substr(folder.size()) : path;
}

// The project files that may hold stored paths, walked as the loader walks:
// down through Containers, their `_scripts.json` and the Assets right inside
// them; folders named with a leading dot and links are not entered.
void collect(const fs::path& container, std::vector<std::pair<fs::path, format::Kind>>& holders) {
  const fs::path scripts = container / format::scripts_file_name;
  if (present(scripts)) holders.emplace_back(scripts, format::Kind::container);
  std::vector<fs::path> folders;
  std::error_code error;
  for (fs::directory_iterator it(container, error), end; !error && it != end; it.increment(error)) {
    const std::string name = core::utf8_from_path(it->path().filename());
    if (name.empty() || name[0] == '.' || is_link(it->path())) continue;
    std::error_code kind_error;
    if (it->is_directory(kind_error)) folders.push_back(it->path());
  }
  // Directory iteration has no defined order; sorting gives the plan, and so the reported changes,
  // a stable one.
  std::sort(folders.begin(), folders.end());
  for (const fs::path& folder : folders) {
    std::error_code probe_error;
    const format::ObjectFiles files = format::probe_object_files(folder, format::ObjectFileTest::regular_file, probe_error);
    if (files.kind() == format::FolderKind::container) {
      collect(folder, holders);
    } else if (files.kind() == format::FolderKind::asset) {
      holders.emplace_back(folder / format::asset_file_name, format::Kind::asset);
    }
  }
}

// The stored path in `value` rewritten for the rename, recorded in the plan.
bool rewrite(Json& value, const std::string& holder, const std::string& file, Plan& plan, const std::string& name) {
  // Returns whether the value changed. Values that are not texts, and empty texts, hold no path to
  // rewrite and are left alone.
  if (!value.is_string() || value.get<std::string>().empty()) return false;
  const std::string stored = value.get<std::string>();
  const auto updated = format::renamed_stored_path(stored, holder, plan.rename.root, plan.rename.folder, name,
                                                   core::host_os());
  if (!updated || *updated == stored) return false;
  plan.rename.changes.push_back({file, stored, *updated});
  value = *updated;
  return true;
}

// Reads the disk but writes nothing; the new values exist only in the returned plan.
Plan make_plan(const std::string& folder_given, const std::string& new_name, const std::string& root_given) {
  Plan plan;
  FolderRename& rename = plan.rename;
  rename.folder = normalize_path(folder_given);
  rename.root = root_given.empty() ? core::utf8_from_path(format::project_root_of(core::path_from_utf8(rename.folder)))
                                   : normalize_path(root_given);
  rename.target = join_path(parent_path(rename.folder), new_name);
  std::vector<std::pair<fs::path, format::Kind>> holders;
  collect(core::path_from_utf8(rename.root), holders);
  for (const auto& [path, kind] : holders) {
    const std::string file = core::utf8_from_path(path);
    // Taken from where the file is before the rename, even when it lies inside the renamed folder.
    const std::string holder = parent_path(file);
    FileEdit edit;
    edit.file = file;
    edit.moved = moved_path(file, rename.folder, rename.target);
    try {
      edit.old_text = core::read_file(path);
      edit.content = core::parse_json(edit.old_text, file);
    } catch (const std::exception&) {
      // One unreadable or malformed file does not stop the plan; it is reported to the caller and
      // gets no edit.
      rename.unreadable.push_back(file);
      continue;
    }
    if (kind == format::Kind::asset && edit.content.is_object()) {
      auto found = edit.content.find("file");
      if (found != edit.content.end()) edit.changed = rewrite(*found, holder, file, plan, new_name);
    } else if (kind == format::Kind::container && edit.content.is_array()) {
      for (Json& entry : edit.content) {
        if (!entry.is_object()) continue;
        auto found = entry.find("script");
        // Only ever sets the flag, so a later entry that stays the same can not hide an earlier
        // one that changed.
        if (found != entry.end() && rewrite(*found, holder, file, plan, new_name)) edit.changed = true;
      }
    }
    if (edit.changed) plan.edits.push_back(std::move(edit));
  }
  return plan;
}

// An empty result means the name is acceptable; otherwise the text is the middle of the caller's
// error message.
std::string invalid_name_reason(const std::string& name) {
  if (name.empty()) return "an empty name is no folder name";
  if (name == "." || name == "..") return "\"" + name + "\" is no folder name";
  for (char c : name) {
    if (refused_character(c, core::host_os())) return "a folder name can not hold '" + std::string(1, c) + "'";
  }
  if (trim(name) != name) return "a folder name does not begin or end with white space";
  return format::refused_folder_name(name);
}

// Writes the edits and renames back what is done when a step fails.
class Undo {
 public:
  Undo(std::string folder, std::string target) : folder_(std::move(folder)), target_(std::move(target)) {}
  ~Undo() {
    if (done_) return;
    // Files go back before the folder does, because their `moved` paths are valid only while the
    // folder still has its new name.
    for (auto it = written_.rbegin(); it != written_.rend(); ++it) {
      try {
        core::write_file_atomic(core::path_from_utf8((*it)->moved), (*it)->old_text);
      } catch (const std::exception&) {
        // Best effort: the error that stopped the rename is the one reported.
      }
    }
    std::error_code ignored;
    if (renamed_) fs::rename(core::path_from_utf8(target_), core::path_from_utf8(folder_), ignored);
  }
  Undo(const Undo&) = delete;
  Undo& operator=(const Undo&) = delete;
  void renamed() { renamed_ = true; }
  // Keeps a pointer into the plan's edits, so that vector must outlive this object and must not
  // grow once writing has begun.
  void written(const FileEdit* edit) { written_.push_back(edit); }
  void done() { done_ = true; }

 private:
  std::string folder_;
  std::string target_;
  bool renamed_ = false;
  bool done_ = false;
  std::vector<const FileEdit*> written_;
};

}  // namespace

std::vector<std::string> FolderRename::files() const {
  std::vector<std::string> out;
  for (const auto& change : changes) {
    if (std::find(out.begin(), out.end(), change.file) == out.end()) out.push_back(change.file);
  }
  return out;
}

std::string FolderRename::after(const std::string& path) const { return moved_path(path, folder, target); }

void refuse_invalid_folder_name(const std::string& parent, const std::string& name) {
  const std::string reason = invalid_name_reason(name);
  if (!reason.empty()) throw DorvError(join_path(parent, name) + ": " + reason + ".");
}

FolderRename plan_folder_rename(const std::string& folder, const std::string& new_name, const std::string& root) {
  return make_plan(folder, new_name, root).rename;
}

FolderRename rename_folder_updating_paths(const std::string& folder_given, const std::string& new_name,
                                          const FolderRenameOptions& options) {
  const Json& own = options.own;
  const std::string folder = normalize_path(folder_given);
  refuse_invalid_folder_name(parent_path(folder), new_name);
  if (!own.is_object()) throw core::TypeError("Resource properties must be a JSON object");
  const auto resource = [&] {
    std::error_code ignored;
    // An absent kind compares unequal to both allowed kinds, so a missing folder is refused here
    // too.
    const auto kind = fs::is_directory(core::path_from_utf8(folder), ignored) ? resource_type(folder) : std::nullopt;
    if (kind != Resource::container && kind != Resource::asset) {
      throw DorvError(folder + " is not a Container or an Asset.");
    }
    return *kind;
  };
  resource();  // before the lock, which is taken in a folder
  const format::EditLock lock(core::path_from_utf8(folder));
  // Asked again under the lock, since the folder may have changed while waiting for it.
  const std::optional<Resource> kind = resource();
  Plan plan = make_plan(folder, new_name, options.root);
  const std::string& target = plan.rename.target;
  // The same name: only the own keys change.
  const bool moves = target != folder;
  const fs::path from = core::path_from_utf8(folder);
  const fs::path to = core::path_from_utf8(target);
  std::error_code same_error;
  // A target that is the same folder on disk is let through, as when only the letter case changes
  // on a file system that ignores case. If the comparison itself fails it yields false, and the
  // rename is refused.
  if (moves && present(to) && !fs::equivalent(from, to, same_error)) {
    throw DorvError("Can not rename " + folder + " to " + new_name + ": " + target + " already exists.");
  }
  if (moves) refuse_unloadable_folder(target);

  if (!own.empty()) {
    // The folder's own object file, with the given keys laid over it.
    const std::string file = path_of_resource(folder, *kind);
    // Reuses a planned edit of the same file, so that rewritten paths and own keys end up in one
    // write. With two edits, the later write would discard the earlier one's values.
    auto edit = std::find_if(plan.edits.begin(), plan.edits.end(), [&](const FileEdit& e) { return e.file == file; });
    if (edit == plan.edits.end()) {
      FileEdit added;
      added.file = file;
      added.moved = moved_path(file, folder, target);
      added.old_text = core::read_file(core::path_from_utf8(file));
      added.content = core::parse_json(added.old_text, file);
      plan.edits.push_back(std::move(added));
      // Fetched anew because push_back may reallocate the vector and invalidate the iterator.
      edit = std::prev(plan.edits.end());
    }
    if (!edit->content.is_object()) throw core::TypeError(file + " does not hold a JSON object");
    // Runs after the path rewrite, so a given `file` key wins over the rewritten one. These keys
    // are not added to `changes`.
    for (const auto& [key, value] : own.items()) edit->content[key] = value;
  }
  // Comes after the refusals and the own-file checks, so a dry run fails on them just as the
  // rename would.
  if (options.dry_run) return plan.rename;
  // Every text is made before anything changes.
  std::vector<std::string> texts;
  for (const FileEdit& edit : plan.edits) texts.push_back(core::dump_project_json(edit.content));

  Undo undo(folder, target);
  if (moves) {
    std::error_code error;
    fs::rename(from, to, error);
    // Thrown before renamed() is called, so Undo does not try to move back a folder that never
    // moved.
    if (error) throw core::OsError(error, "Cannot rename " + folder + " to " + target);
    undo.renamed();
  }
  for (std::size_t i = 0; i < plan.edits.size(); ++i) {
    // Written to the path after the rename, since the folder has already moved. The edit is
    // registered only once its write has returned.
    core::write_file_atomic(core::path_from_utf8(plan.edits[i].moved), texts[i]);
    undo.written(&plan.edits[i]);
  }
  // Without this call the destructor would roll back a rename that succeeded.
  undo.done();
  return plan.rename;
}

}  // namespace dorv::controller
