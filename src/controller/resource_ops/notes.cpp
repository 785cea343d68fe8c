/*
 * Creates, renames and trashes the note files in a resource's notes folder. Each of the three
 * operations first settles the path and refuses what does not fit, then takes the edit lock of the
 * folder that holds the notes folder, and only then changes the disk. Creating and renaming share
 * note_file_name and note_name_problem, so a title gives the same file name, or the same refusal,
 * in both.
 */
#include "controller/resource_ops/notes.hpp"

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "controller/dorv_error.hpp"
#include "controller/paths.hpp"
#include "controller/resource_ops/classify.hpp"
#include "controller/resource_ops/trash.hpp"
#include "controller/resource_ops/ids.hpp"
#include "controller/text.hpp"
#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "format/edit_lock.hpp"
#include "format/names.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;

namespace {

// Anything at the path, a dangling link included.
bool present(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

void refuse_note_name(const std::string& folder, const std::string& name) {
  // The problem text comes without a full stop, which is added here; an empty text means the name
  // is fine.
  const std::string problem = note_name_problem(name);
  if (!problem.empty()) throw DorvError(join_path(folder, name) + ": " + problem + ".");
}

// The note file itself: a regular file directly inside a `_notes` folder.
void refuse_no_note(const std::string& note) {
  std::error_code error;
  const fs::path path = core::path_from_utf8(note);
  // The link status is used, so a symbolic link in the notes folder is refused even when it points
  // to a regular file.
  if (resource_type(note) != Resource::note || !fs::is_regular_file(fs::symlink_status(path, error))) {
    throw DorvError(note + " is not a note.");
  }
}

}  // namespace

std::string note_file_name(const std::string& title) {
  const fs::path name = core::path_from_utf8(title);
  // A name that is refused anyway stays as typed, so the refusal names it.
  if (title.empty() || title.front() == '.' || title.find('/') != std::string::npos || name.has_extension())
    return title;
  return title + ".md";
}

std::string note_name_problem(const std::string& name) {
  if (name.empty()) return "a note needs a name";
  // Tested ahead of the leading-dot rule, which would otherwise call these two hidden files.
  if (name == "." || name == "..") return "\"" + name + "\" is no file name";
  for (char c : name) {
    if (refused_character(c, core::host_os())) return "a file name can not hold '" + std::string(1, c) + "'";
  }
  if (trim(name) != name) return "a file name does not begin or end with white space";
  if (name.front() == '.') return "a note's name does not begin with a dot (the file would be hidden)";
  return {};
}

std::string notes_folder_for(const std::string& path_given) {
  const std::string path = normalize_path(path_given);
  std::optional<Resource> kind;
  try {
    kind = resource_type(path);
  } catch (const DorvError&) {
    // Both object files: no resource to write a note for.
  }
  // An unclassified path is treated as a standard resource, so it ends in the default branch with
  // the same error as any other unsuitable path.
  switch (kind.value_or(Resource::standard_resource)) {
    case Resource::container:
    case Resource::asset: return join_path(path, format::notes_folder_name);
    case Resource::notes: return path;
    // A note's parent is the notes folder itself, so a new note lands beside the given one.
    case Resource::note: return parent_path(path);
    default: throw DorvError(path + " is not a Container, an Asset or a note.");
  }
}

std::string create_note(const std::string& resource, const std::string& title, const std::string& content) {
  const std::string folder = notes_folder_for(resource);
  const std::string name = note_file_name(title);
  refuse_note_name(folder, name);
  const fs::path folder_path = core::path_from_utf8(folder);
  // Locks the folder above the notes folder, as the notes folder may not exist yet. The existence
  // check comes after it, so that other holders of this lock can not add the name in between.
  const format::EditLock lock(core::path_from_utf8(parent_path(folder)));
  const fs::path target = folder_path / core::path_from_utf8(name);
  if (present(target)) throw DorvError("Can not make the note " + join_path(folder, name) + ": it already exists.");
  std::error_code error;
  // False without an error when the folder was already there; `made` thus marks a folder this call
  // may remove again.
  const bool made = fs::create_directory(folder_path, error);
  // Something other than a folder at this path is reported as ENOTDIR when the system gave no
  // error of its own.
  if (error || !fs::is_directory(folder_path, error)) throw core::OsError(error ? error.value() : ENOTDIR, folder);
  try {
    core::write_file_atomic(target, content);
  } catch (...) {
    // A failed note leaves no empty notes folder behind.
    if (made) fs::remove(folder_path, error);
    throw;
  }
  return join_path(folder, name);
}

std::string rename_note(const std::string& note_given, const std::string& title) {
  const std::string note = normalize_path(note_given);
  refuse_no_note(note);
  const std::string folder = parent_path(note);
  const std::string name = note_file_name(title);
  refuse_note_name(folder, name);
  const std::string renamed = join_path(folder, name);
  // Returns before the check for an existing target, which the note itself would meet.
  if (renamed == note) return note;
  const fs::path from = core::path_from_utf8(note);
  const fs::path to = core::path_from_utf8(renamed);
  const format::EditLock lock(core::path_from_utf8(parent_path(folder)));
  std::error_code error;
  // A name that differs only in case may be the same file on this file system.
  if (present(to) && !fs::equivalent(from, to, error)) {
    throw DorvError("Can not rename " + note + " to " + name + ": " + renamed + " already exists.");
  }
  // Sets `error` anew, so a failure left there by the comparison above is not mistaken for one of
  // the rename.
  fs::rename(from, to, error);
  if (error) throw core::OsError(error.value(), note);
  return renamed;
}

void delete_note(const std::string& note_given) {
  const std::string note = normalize_path(note_given);
  refuse_no_note(note);
  // Two levels up: for "/p/A/_notes/x.md" the lock is on "/p/A", the same folder that creating and
  // renaming lock.
  const format::EditLock lock(core::path_from_utf8(parent_path(parent_path(note))));
  move_to_trash(note);
}

}  // namespace dorv::controller
