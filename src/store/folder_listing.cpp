/*
 * Reads a folder's entries into the flags and sub-folder list of a FolderListing, either by a full
 * directory pass or by a few lookups by name that fall back to the full pass for a Container.
 */
#include "store/folder_listing.hpp"

#include "core/errors.hpp"
#include "core/paths.hpp"

namespace dorv::store {
namespace fs = std::filesystem;

void throw_object_file_count(int count) {
  throw core::DorvError(std::to_string(count) + " object file(s) found. Must have one and only one");
}

std::string FolderListing::object_file() const {
  if (object_file_count() != 1) throw_object_file_count(object_file_count());
  return has_container_file ? container_file_name : asset_file_name;
}

FolderListing list_folder(const fs::path& folder) {
  const char* separators = core::host_os() == core::Os::windows ? "/\\" : "/";
  FolderListing listing;
  // Without an error code argument, a folder that cannot be opened throws filesystem_error instead
  // of looking empty.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string full = entry.path().string();
    // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, keeping the whole
    // string.
    const std::string name = full.substr(full.find_last_of(separators) + 1);
    // A name counts whatever it names, as in a plain listing.
    if (name == container_file_name) listing.has_container_file = true;
    else if (name == asset_file_name) listing.has_asset_file = true;
    else if (name == scripts_file_name) listing.has_scripts_file = true;
    std::error_code error;  // a dangling link is not a folder
    if (entry.is_directory(error)) {
      if (name == notes_folder_name) listing.has_notes_folder = true;
      listing.folders.push_back(entry);
    }
  }
  return listing;
}

bool name_present(const fs::path& folder, const char* name) {
  std::error_code error;
  // The link itself is examined, so a dangling one counts as present, as in list_folder; a failed
  // lookup counts as absent.
  return fs::symlink_status(folder / name, error).type() != fs::file_type::not_found && !error;
}

FolderListing probe_folder(const fs::path& folder) {
  FolderListing probe;
  probe.has_container_file = name_present(folder, container_file_name);
  probe.has_asset_file = name_present(folder, asset_file_name);
  if (probe.object_file_count() != 1) return probe;
  if (probe.has_container_file) return list_folder(folder);
  std::error_code error;
  probe.has_notes_folder = fs::is_directory(folder / notes_folder_name, error);
  // For an Asset, has_scripts_file and folders keep their defaults, whatever the folder holds.
  return probe;
}

}  // namespace dorv::store
