#pragma once
// One listing of a folder gives everything the loader needs from it: which
// object files it holds, whether it has notes and scripts, and its sub-folders.
#include <filesystem>
#include <string>
#include <vector>

namespace dorv::store {

inline constexpr const char* container_file_name = "_container.json";
inline constexpr const char* asset_file_name = "_asset.json";
inline constexpr const char* scripts_file_name = "_scripts.json";
inline constexpr const char* notes_folder_name = "_notes";

struct FolderListing {
  bool has_container_file = false;
  bool has_asset_file = false;
  bool has_scripts_file = false;
  bool has_notes_folder = false;
  // Sub-folders (links to folders included) in listing order.
  std::vector<std::filesystem::directory_entry> folders;

  int object_file_count() const { return int(has_container_file) + int(has_asset_file); }
  // "_container.json" or "_asset.json"; DorvError unless exactly one is present.
  std::string object_file() const;
};

FolderListing list_folder(const std::filesystem::path& folder);

// Whether the folder holds an entry of that name (of any type).
bool name_present(const std::filesystem::path& folder, const char* name);

// What the loader needs of a sub-folder with the fewest file-system calls:
// its object files; a full listing for a Container; the notes folder of an Asset.
FolderListing probe_folder(const std::filesystem::path& folder);

// The refusal for a folder with no or two object files.
[[noreturn]] void throw_object_file_count(int count);

}  // namespace dorv::store
