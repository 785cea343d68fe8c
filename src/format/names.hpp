#pragma once
// The names that make a folder a resource, and the two resource kinds.
#include <optional>
#include <string>
#include <string_view>

namespace dorv::format {

inline constexpr char container_file_name[] = "_container.json";
inline constexpr char asset_file_name[] = "_asset.json";
inline constexpr char scripts_file_name[] = "_scripts.json";
inline constexpr char notes_folder_name[] = "_notes";
// The project's own record (run state, logs, locks) in the root folder.
inline constexpr char state_folder_name[] = ".dorv";

// The kinds of resource folders. Their texts ("container", "asset") appear
// only at the edges: Python, the command line, JSON.
enum class Kind { container, asset };

// "container" or "asset".
std::string_view kind_name(Kind kind);
// The kind of a text from an edge; nothing for any other text.
std::optional<Kind> kind_from_name(std::string_view name);
// "_container.json" or "_asset.json".
const char* object_file_name(Kind kind);

// Names with a meaning in a resource folder: the object files, the scripts
// file, the notes folder and the state folder.
bool is_reserved_name(std::string_view name);

// Why a resource folder of this name would never be part of the project, or
// empty when it would: a reserved name, or one the loader skips (a leading dot).
std::string refused_folder_name(std::string_view name);

}  // namespace dorv::format
