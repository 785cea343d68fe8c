/*
 * Gathers what a project walk needs to know about a folder. probe_folder checks the object files
 * first and pays for a full list_folder only when the folder is a Container. Errors that leave the
 * content unknown are thrown with the path, so a caller does not mistake an unreadable folder for
 * an empty one. folder_identity gives the key by which a walk recognises a folder it has already
 * reached.
 */
#include "format/folder_listing.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>

#include "core/errors.hpp"
#include "core/paths.hpp"
#include "format/names.hpp"

namespace dorv::format {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void throw_unreadable(const fs::path& folder, const std::error_code& error) {
  throw fs::filesystem_error("Cannot read the folder", folder, error);
}

}  // namespace

void throw_object_file_count(int count, const fs::path& folder) {
  throw core::DorvError(std::to_string(count) +
                        " object file(s) found. Must have one and only one: " + core::utf8_from_path(folder));
}

std::string FolderListing::object_file() const {
  // Past this check exactly one flag is set, so no container file means an asset file.
  if (object_file_count() != 1) throw_object_file_count(object_file_count(), folder);
  return has_container_file ? container_file_name : asset_file_name;
}

FolderListing list_folder(const fs::path& folder) {
  // A backslash separates only on Windows; elsewhere it may be part of a file name.
  const char* separators = core::host_os() == core::Os::windows ? "/\\" : "/";
  FolderListing listing;
  listing.folder = core::utf8_from_path(folder);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string full = core::utf8_from_path(entry.path());
    // Cuts the name from the text: /p/a/_asset.json gives _asset.json. Without a separator, npos +
    // 1 wraps to 0 and the whole text is kept.
    const std::string name = full.substr(full.find_last_of(separators) + 1);
    // A name counts whatever it names, as in a plain listing.
    if (name == container_file_name) listing.has_container_file = true;
    else if (name == asset_file_name) listing.has_asset_file = true;
    else if (name == scripts_file_name) listing.has_scripts_file = true;
    std::error_code error;
    const bool is_folder = entry.is_directory(error);
    // A dangling link or a loop of links leads to no folder; a link into a
    // folder we may not enter might.
    if (error && !names_nothing(error) && error != std::errc::too_many_symbolic_link_levels) {
      throw_unreadable(entry.path(), error);
    }
    if (is_folder) {
      if (name == notes_folder_name) listing.has_notes_folder = true;
      // The notes folder is listed here too, besides setting its flag.
      listing.folders.push_back(name);
    }
  }
  return listing;
}

ObjectFiles object_files_in(const fs::path& folder, ObjectFileTest test) {
  std::error_code error;
  const ObjectFiles found = probe_object_files(folder, test, error);
  if (error) throw_unreadable(folder, error);
  return found;
}

FolderListing probe_folder(const fs::path& folder, ObjectFileTest test) {
  FolderListing probe;
  probe.folder = core::utf8_from_path(folder);
  const ObjectFiles found = object_files_in(folder, test);
  probe.has_container_file = found.container;
  probe.has_asset_file = found.asset;
  // With zero or two object files the folder is no single resource, so the notes flag and folders
  // stay at their defaults.
  if (probe.object_file_count() != 1) return probe;
  if (probe.has_container_file) return list_folder(folder);
  std::error_code error;
  // Reached only for an Asset, whose folders and has_scripts_file are left unfilled. A missing
  // notes folder is not an error.
  probe.has_notes_folder = fs::is_directory(folder / notes_folder_name, error);
  if (error && !names_nothing(error)) throw_unreadable(folder, error);
  return probe;
}

FolderIdentity folder_identity(const fs::path& folder) {
#ifdef _WIN32
  // No inode numbers through the standard library: the resolved path stands in.
  return FolderIdentity{0, std::hash<std::string>()(core::utf8_from_path(fs::canonical(folder)))};
#else
  struct stat info {};
  // stat follows links, so a link and its target get the same identity. The device belongs to it
  // because inode numbers are unique only within one file system.
  if (::stat(folder.c_str(), &info) != 0) throw_unreadable(folder, std::error_code(errno, std::generic_category()));
  return FolderIdentity{static_cast<std::uintmax_t>(info.st_dev), static_cast<std::uintmax_t>(info.st_ino)};
#endif
}

}  // namespace dorv::format
