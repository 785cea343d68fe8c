/*
 * Looks for the two object files in a folder and reports which are there. Each name is tested on
 * its own, and errors that mean "nothing there" are turned into a plain absence, so an error left
 * set means the folder could not be examined.
 */
#include "format/probe.hpp"

#include "format/names.hpp"

namespace dorv::format {
namespace fs = std::filesystem;

namespace {

bool present(const fs::path& file, ObjectFileTest test, std::error_code& error) {
  const fs::file_status status =
      test == ObjectFileTest::any_entry ? fs::symlink_status(file, error) : fs::status(file, error);
  if (error) {
    if (!names_nothing(error)) return false;
    error.clear();
    return false;
  }
  // Absence can also arrive as a file type without an error, hence this second test for it.
  return test == ObjectFileTest::any_entry ? status.type() != fs::file_type::not_found
                                           : status.type() == fs::file_type::regular;
}

}  // namespace

bool names_nothing(const std::error_code& error) {
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

FolderKind ObjectFiles::kind() const {
  if (container && asset) return FolderKind::both;
  if (container) return FolderKind::container;
  if (asset) return FolderKind::asset;
  return FolderKind::none;
}

ObjectFiles probe_object_files(const fs::path& folder, ObjectFileTest test, std::error_code& error) {
  ObjectFiles found;
  error.clear();
  found.container = present(folder / container_file_name, test, error);
  // The second probe would overwrite `error` and could hide this failure.
  if (error) return found;
  found.asset = present(folder / asset_file_name, test, error);
  return found;
}

}  // namespace dorv::format
