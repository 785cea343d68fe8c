/*
 * Checks an Asset id component by component and turns it into a folder path below a root.
 * asset_folder() calls check_asset_id() first, which rejects absolute ids, then splits at
 * separators and asks broken_rule() about each name; the first broken rule ends in refuse(), which
 * throws with the id escaped by quoted_id(). The platform parameter decides whether a backslash
 * separates and whether the Windows naming rules apply, so the checks do not depend on the host.
 */
#include "store/asset_id.hpp"

#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "core/errors.hpp"
#include "format/names.hpp"

namespace dorv::store {

namespace {

bool is_separator(char c, core::Os os) { return c == '/' || (os == core::Os::windows && c == '\\'); }

std::string lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values, which bytes above 127 are where char is signed;
  // hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "C:" at the start, a leading separator, or a network path.
bool is_absolute(const std::string& id, core::Os os) {
  if (!id.empty() && is_separator(id[0], os)) return true;
  // "C:x" counts as absolute here even without a separator after the colon.
  return os == core::Os::windows && id.size() >= 2 && id[1] == ':' && std::isalpha(static_cast<unsigned char>(id[0]));
}

// Names the project format gives a meaning inside an object's folder. Windows
// file systems ignore letter case, so there "_NOTES" is the notes folder too.
bool is_reserved(const std::string& name, core::Os os) {
  // Only the id's name is lowered, so a reserved name matches on Windows only if its constant is
  // lower case.
  const std::string compared = os == core::Os::windows ? lower(name) : name;
  for (const char* reserved :
       {format::notes_folder_name, format::container_file_name, format::asset_file_name, format::scripts_file_name}) {
    if (compared == reserved) return true;
  }
  return false;
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an extension.
bool is_device_name(const std::string& name) {
  // The stem ends at the first dot: "COM1.tar.gz" gives "com1" and is refused, while "com0" and
  // "com10" pass.
  const std::string stem = lower(name.substr(0, name.find('.')));
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
  return stem.size() == 4 && (stem.rfind("com", 0) == 0 || stem.rfind("lpt", 0) == 0) && stem[3] >= '1' &&
         stem[3] <= '9';
}

bool has_windows_forbidden_character(const std::string& name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The rule `name` breaks, or "" for a plain folder name.
std::string broken_rule(const std::string& name, core::Os os) {
  // Must come first: the checks of name[0] and name.back() below need a character to look at.
  if (name.empty()) return "a folder name must not be empty";
  if (name == "." || name == "..") return "a folder name must not be \".\" or \"..\"";
  if (name[0] == '.') return "a folder name must not begin with \".\": such folders are never loaded";
  if (name.find('\0') != std::string::npos) return "a folder name must not contain a NUL character";
  if (is_reserved(name, os)) return "\"" + name + "\" is reserved for the project's own files";
  if (os == core::Os::windows) {
    if (has_windows_forbidden_character(name)) {
      return "a folder name must not contain any of < > : \" | ? * or control characters on Windows";
    }
    if (name.back() == '.' || name.back() == ' ') return "a folder name must not end with \".\" or a blank on Windows";
    if (is_device_name(name)) return "\"" + name + "\" is a device name on Windows";
  }
  return "";
}

[[noreturn]] void refuse(const std::string& id, const std::string& rule) {
  throw core::ValueError("Invalid Asset id " + quoted_id(id) + ": " + rule + ".");
}

}  // namespace

std::string quoted_id(const std::string& id) {
  std::string out = "\"";
  for (char c : id) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 32) {
      // Room for a backslash, "x", two hex digits and the final NUL; byte 10 becomes \x0a.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Empty components reach broken_rule() as well: "a/" yields "a" and then, with start equal to the
// size, "", which is refused. So are "a//b" and the empty id.
void check_asset_id(const std::string& id, core::Os os) {
  if (is_absolute(id, os)) refuse(id, "it must be a path below the root Container, not an absolute path");
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < id.size() && !is_separator(id[end], os)) ++end;
    const std::string rule = broken_rule(id.substr(start, end - start), os);
    if (!rule.empty()) refuse(id, rule);
    if (end == id.size()) return;
    start = end + 1;
  }
}

std::string asset_folder(const std::string& root, const std::string& id, core::Os os) {
  check_asset_id(id, os);
  const char separator = os == core::Os::windows ? '\\' : '/';
  const std::string base = core::normalize_lexically(root, os);
  const std::string folder = core::normalize_lexically(base + separator + id, os);
  // Plain names cannot climb out; this holds the promise should the rules change.
  const std::string prefix = is_separator(base.back(), os) ? base : base + separator;
  // The prefix ends in a separator, so with root "/p/a" the folder "/p/ab" would not pass as lying
  // below it.
  if (folder.rfind(prefix, 0) != 0) refuse(id, "it must stay below the root Container");
  return folder;
}

}  // namespace dorv::store
