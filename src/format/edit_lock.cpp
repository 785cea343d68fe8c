/*
 * Finds the root of the project a folder belongs to and takes a lock on one file under that root.
 * Folders whose outward walk ends at the same root share that lock file, so edits in different
 * folders of a project still wait for each other. The state folder is made first, because the lock
 * file lies inside it.
 */
#include "format/edit_lock.hpp"

#include <system_error>

#include "core/errors.hpp"
#include "core/paths.hpp"
#include "format/names.hpp"
#include "format/probe.hpp"

namespace dorv::format {
namespace fs = std::filesystem;

fs::path project_root_of(const fs::path& folder) {
  fs::path current = folder;
  // The second test ends the walk at the filesystem root, where `/` is its own parent.
  while (current.has_parent_path() && current.parent_path() != current) {
    std::error_code error;
    const auto files = probe_object_files(current.parent_path(), ObjectFileTest::any_entry, error);
    if (error || files.count() != 1) break;
    current = current.parent_path();
  }
  return current;
}

fs::path edit_lock_file(const fs::path& root) { return root / state_folder_name / "edit.lock"; }

EditLock::EditLock(const fs::path& folder) {
  const fs::path file = edit_lock_file(project_root_of(folder));
  std::error_code error;
  fs::create_directory(file.parent_path(), error);
  std::error_code ignored;
  if (error && !fs::is_directory(file.parent_path(), ignored)) {
    if (error == std::errc::permission_denied || error == std::errc::read_only_file_system ||
        error == std::errc::operation_not_permitted || error == std::errc::no_such_file_or_directory ||
        error == std::errc::not_a_directory) {
      // lock_ stays empty, yet construction succeeds and the caller goes on without a lock.
      return;
    }
    throw core::OsError(error, "Could not make " + core::utf8_from_path(file.parent_path()));
  }
  try {
    lock_.emplace(file);
  } catch (const std::system_error& e) {
    if (e.code() == std::errc::permission_denied || e.code() == std::errc::read_only_file_system) return;
    throw;
  }
}

}  // namespace dorv::format
