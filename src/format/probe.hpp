#pragma once
// What a folder is, told by the object files it holds.
#include <filesystem>
#include <system_error>

namespace dorv::format {

enum class FolderKind { none, container, asset, both };

// What counts as an object file. The loader and the desktop have always
// differed here, and both stay:
enum class ObjectFileTest {
  // Any entry of the name, links not followed: the loader sees a folder as a
  // plain listing shows it, so a `_asset.json` that is a folder or a dangling
  // link makes the folder refused rather than silently skipped.
  any_entry,
  // A regular file, links followed: the desktop offers only what it can open.
  regular_file,
};

struct ObjectFiles {
  bool container = false;
  bool asset = false;

  int count() const { return int(container) + int(asset); }
  FolderKind kind() const;
};

// The object files in `folder`. A missing folder or name is no error; a
// folder that cannot be looked into (no permission, a path too long) sets
// `error`, and what was found so far is returned.
ObjectFiles probe_object_files(const std::filesystem::path& folder, ObjectFileTest test, std::error_code& error);

// Whether an error of the file system means "nothing there" rather than "cannot look".
bool names_nothing(const std::error_code& error);

}  // namespace dorv::format
