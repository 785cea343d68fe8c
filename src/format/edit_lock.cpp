#include "format/edit_lock.hpp"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include "core/errors.hpp"
#include "core/paths.hpp"
#include "core/state_folder.hpp"
#include "format/names.hpp"
#include "format/probe.hpp"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace dorv::format {
namespace fs = std::filesystem;

namespace {

thread_local EditWaiting waiting;

// Thrown by the opener when the project cannot be written at all.
struct Unwritable {};

// Whether the nearest folder of `folder` that exists can be written.
bool writable(fs::path folder) {
  std::error_code error;
  while (!fs::exists(folder, error) && folder.has_parent_path() && folder.parent_path() != folder) {
    folder = folder.parent_path();
  }
#ifdef _WIN32
  return ::_waccess(folder.c_str(), 2) == 0;
#else
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
#endif
}

}  // namespace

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

EditWaitingScope::EditWaitingScope(EditWaiting given) : previous_(std::move(waiting)) { waiting = std::move(given); }

EditWaitingScope::~EditWaitingScope() { waiting = std::move(previous_); }

EditLock::EditLock(const fs::path& folder) {
  const fs::path root = project_root_of(folder);
  const fs::path file = edit_lock_file(root);
  const auto open = [&]() -> int {
    try {
      const core::StateFolder state(file.parent_path());
      return state.open_file(file.filename(), O_RDWR | O_CREAT, 0666);
    } catch (const std::system_error& e) {
      // No project folder there yet, or none that can be written: the edit fails on its own.
      if (e.code() == std::errc::no_such_file_or_directory || !writable(folder)) throw Unwritable{};
      // The cause without the path the opener named: the line names the lock.
      throw core::OsError(e.code(), "Could not take the edit lock " + core::utf8_from_path(file));
    }
  };
  core::LockWaiting on_wait;
  on_wait.busy = [&root](long holder) {
    if (waiting.wait) return;
    throw core::DorvError("Another edit of " + core::utf8_from_path(root) + " is in progress" +
                          (holder > 0 ? " (pid " + std::to_string(holder) + ")" : std::string()) +
                          "; not waiting for it.");
  };
  if (waiting.notice) {
    on_wait.still_busy = [&root, notice = waiting.notice](long holder) { notice(root, holder); };
  }
  try {
    lock_.emplace(file, open, on_wait);
  } catch (const Unwritable&) {
  }
}

}  // namespace dorv::format
