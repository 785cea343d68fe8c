/*
 * Turns resource names into folder names the file system accepts, and finds a free path for a new
 * folder. get_id picks the name, folder_name cleans it, and get_next_id adds a number when the
 * path is taken. These functions only look at the disk and create nothing, so making the folder is
 * left to the caller.
 */
#include "controller/resource_ops/ids.hpp"

#include <array>
#include <filesystem>

#include "controller/paths.hpp"
#include "controller/text.hpp"
#include "core/paths.hpp"
#include "format/names.hpp"
#include "format/uuid4.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;

bool refused_character(char c, core::Os os) {
  if (c == '/' || c == '\0') return true;
  if (os != core::Os::windows) return false;
  // The cast keeps bytes of 128 and up, as in UTF-8 names, from counting as control characters
  // where char is signed.
  return static_cast<unsigned char>(c) < 32 || std::string_view("\\<>:\"|?*").find(c) != std::string_view::npos;
}

namespace {

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, also with an extension.
bool windows_device_name(const std::string& name) {
  // Cut at the first dot, so "NUL.tar.gz" is compared as "nul"; without a dot the whole name is
  // the stem.
  std::string stem = ascii_lower(name.substr(0, name.find('.')));
  static const std::array<std::string_view, 4> plain{"con", "prn", "aux", "nul"};
  for (auto device : plain) {
    if (stem == device) return true;
  }
  return stem.size() == 4 && (stem.rfind("com", 0) == 0 || stem.rfind("lpt", 0) == 0) && stem[3] >= '1' &&
         stem[3] <= '9';
}

bool reserved_name(const std::string& name, core::Os os) {
  const std::string compared = os == core::Os::posix ? name : ascii_lower(name);
  for (const char* reserved :
       {format::notes_folder_name, format::container_file_name, format::asset_file_name, format::scripts_file_name}) {
    if (compared == reserved) return true;
  }
  return false;
}

bool exists(const std::string& path) {
  std::error_code ignored;
  // The link itself is looked at, not its target, so a dangling link still counts as taken.
  return fs::exists(fs::symlink_status(core::path_from_utf8(path), ignored));
}

}  // namespace

std::string folder_name(const std::string& name, core::Os os) {
  std::string trimmed = trim(name);
  std::string out;
  bool in_space = false;
  for (char c : trimmed) {
    if (is_space(c)) {
      // A run of white space gives one "_", but each refused character gives its own: "a  b"
      // becomes "a_b" and "a//b" becomes "a__b".
      if (!in_space) out += '_';
      in_space = true;
      continue;
    }
    in_space = false;
    out += refused_character(c, os) ? '_' : c;
  }
  if (out.empty()) return "_";
  // Handled before the leading-dot rule, which would turn these into "_." and "_..".
  if (out == "." || out == "..") return std::string(out.size(), '_');
  // The loaders skip folders whose names start with a dot, and the project's
  // own names would change the folder's meaning: both get a "_" in front.
  if (out.front() == '.' || reserved_name(out, os)) out.insert(out.begin(), '_');
  if (os == core::Os::windows) {
    // Windows drops trailing dots from names; keep what was asked for visible.
    for (std::size_t i = out.size(); i > 0 && out[i - 1] == '.'; --i) out[i - 1] = '_';
    // Checked after the trailing dots are replaced: "con." is by now "con_" and passes, while
    // "con.txt" becomes "_con.txt".
    if (windows_device_name(out)) out = "_" + out;
  }
  return out;
}

std::string get_id(const std::string& parent, const std::optional<std::string>& name, const core::Json& properties,
                   bool unique) {
  std::string chosen;
  // A blank `name` counts as absent: "  " with the property name "Soil" gives "Soil" under
  // `parent`, or "Soil-1" when that exists and `unique` is set.
  if (name && !trim(*name).empty()) {
    chosen = *name;
  } else if (properties.is_object() && properties.contains("name") && properties["name"].is_string() &&
             !trim(properties["name"].get<std::string>()).empty()) {
    chosen = properties["name"].get<std::string>();
  } else {
    chosen = format::new_uuid4();
  }
  std::string id = join_path(parent, folder_name(chosen));
  return unique ? get_next_id(id) : id;
}

std::string get_next_id(const std::string& id) {
  if (!exists(id)) return id;
  for (unsigned long n = 1;; ++n) {
    std::string candidate = id + "-" + std::to_string(n);
    if (!exists(candidate)) return candidate;
  }
}

}  // namespace dorv::controller
