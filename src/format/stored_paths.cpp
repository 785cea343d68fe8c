/*
 * Joins, splits, compares and rewrites path strings for a given operating system, which need not
 * be the one the code runs on. Paths come in three forms: absolute, relative to a parent folder,
 * and relative to a project root behind a "root:" prefix. Conversions first resolve a path to an
 * absolute one and then express that in the wanted form, while renames follow a stored path
 * component by component. The work is on text; the host is consulted only in make_absolute, for
 * its current folder. No state is shared beyond one constant pattern.
 */
#include "format/stored_paths.hpp"

#include <cctype>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/regex.hpp"

namespace dorv::format {

namespace {

// Must stay lower case: starts_with_root_prefix lowers only the path's characters before
// comparing.
constexpr std::string_view kRootPrefix = "root:";

char separator(core::Os os) { return os == core::Os::windows ? '\\' : '/'; }

// Looks for a letter and a colon at index `at`, so callers can also test behind a long-path prefix
// (at = 4). The cast to unsigned char is needed because isalpha is undefined for negative values,
// which bytes of UTF-8 text can be.
bool has_drive(const std::string& path, std::size_t at) {
  return path.size() >= at + 2 && path[at + 1] == ':' && std::isalpha(static_cast<unsigned char>(path[at]));
}

bool starts_with_root_prefix(const std::string& path) {
  if (path.size() < kRootPrefix.size()) return false;
  for (std::size_t i = 0; i < kRootPrefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(path[i])) != kRootPrefix[i]) return false;
  }
  return true;
}

// Compares byte by byte, so in the default C locale letters outside ASCII must match exactly even
// where Windows would treat them as equal.
bool same_ignoring_ascii_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Accepts only "root:" and "ROOT:", unlike starts_with_root_prefix, which takes any mix of case:
// "Root:/a" is a root path to path_type but not under RootForm::first_component.
const core::Regex& first_component_root_form() {
  static const core::Regex pattern("^(root|ROOT):");
  return pattern;
}

std::string without_leading_separators(const std::string& rest, core::Os os) {
  std::size_t i = 0;
  while (i < rest.size() && is_separator(rest[i], os)) ++i;
  return rest.substr(i);
}

// The current folder of this host says nothing about a path of another system, so such a path
// comes back unchanged, even when relative.
std::string make_absolute(const std::string& path, core::Os os) {
  if (is_absolute_path(path, os) || os != core::host_os()) return path;
  return core::utf8_from_path(std::filesystem::absolute(core::path_from_utf8(path)));
}

// A location as a stack of component names: ".." can pop one and two locations compare part by
// part, without regard to separators.
struct SplitPath {
  std::string prefix;  // drive or long-path prefix (Windows)
  std::vector<std::string> parts;
};

// On Windows "\\?\C:\a\b" gives the prefix "\\?\C:" and the parts a and b. On POSIX the prefix
// stays empty. Empty components are dropped, so doubled or trailing separators leave no part
// behind.
SplitPath split_absolute(const std::string& path, core::Os os) {
  std::string normal = core::normalize_lexically(path, os);
  SplitPath out;
  std::size_t i = 0;
  if (os == core::Os::windows) {
    if (normal.rfind("\\\\?\\", 0) == 0) i = 4;
    if (has_drive(normal, i)) i += 2;
    out.prefix = normal.substr(0, i);
  }
  std::string part;
  for (; i < normal.size(); ++i) {
    if (is_separator(normal[i], os)) {
      if (!part.empty()) out.parts.push_back(part);
      part.clear();
    } else {
      part += normal[i];
    }
  }
  if (!part.empty()) out.parts.push_back(part);
  return out;
}

}  // namespace

bool is_separator(char c, core::Os os) { return c == '/' || (os == core::Os::windows && c == '\\'); }

bool is_absolute_path(const std::string& path, core::Os os) {
  if (path.empty()) return false;
  if (os == core::Os::posix) return path.front() == '/';
  // Windows: rooted after an optional drive ("C:\x", "\x", "\\server\share", "\\?\C:\x").
  std::size_t i = has_drive(path, 0) ? 2 : 0;
  return i < path.size() && is_separator(path[i], os);
}

// The two modes differ in more than drives: an empty child yields the parent itself under
// Join::platform, but the parent with a trailing separator under Join::plain. On Windows, "\x"
// joined to "C:\a" gives "C:\x" under platform and stays "\x" under plain.
std::string join_path(const std::string& parent, const std::string& child, core::Os os, Join join) {
  if (join == Join::plain) {
    if (is_absolute_path(child, os) || parent.empty()) return child;
    if (is_separator(parent.back(), os)) return parent + child;
    return parent + separator(os) + child;
  }
  if (child.empty()) return parent;
  if (os == core::Os::windows) {
    // "\x" keeps the base's drive; "D:x" names its own drive; "\\server" stands alone.
    const bool unc = child.size() > 1 && is_separator(child[0], os) && is_separator(child[1], os);
    if (is_separator(child[0], os) && !unc) return has_drive(parent, 0) ? parent.substr(0, 2) + child : child;
    if (has_drive(child, 0)) return child;
  }
  if (is_absolute_path(child, os) || parent.empty()) return child;
  return is_separator(parent.back(), os) ? parent + child : parent + separator(os) + child;
}

// Returns what follows the root marker, without leading separators, or nothing when the path has
// no marker. first_component drops the whole first component, prefix only the five characters:
// "root:x/a" gives "a" under the first and "x/a" under the second. In both cases the result is a
// suffix of `path`, which renamed_stored_path relies on to find its offset.
std::optional<std::string> root_relative_part(const std::string& path, RootForm rule, core::Os os) {
  if (rule == RootForm::first_component) {
    std::size_t end = 0;
    while (end < path.size() && !is_separator(path[end], os)) ++end;
    const std::string first = path.substr(0, end);
    if (first.empty() || !first_component_root_form().search(first)) return std::nullopt;
    return without_leading_separators(path.substr(end), os);
  }
  if (!starts_with_root_prefix(path)) return std::nullopt;
  std::string rest = path.substr(kRootPrefix.size());
  if (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  // Leading separators would make the rest absolute and lose the root.
  return without_leading_separators(rest, os);
}

// Climbs from `start` to the deepest shared folder, then descends to `file`: "/a/b/c" from "/a/d"
// shares one part and gives "../b/c". Equal paths give ".". No relative path leads from one drive
// to another, so differing prefixes throw ValueError.
std::string relative_path(const std::string& file, const std::string& start, core::Os os) {
  SplitPath to = split_absolute(make_absolute(file, os), os);
  SplitPath from = split_absolute(make_absolute(start, os), os);
  const bool windows = os == core::Os::windows;
  auto same = [&](const std::string& a, const std::string& b) {
    return windows ? same_ignoring_ascii_case(a, b) : a == b;
  };
  if (!same(to.prefix, from.prefix)) {
    throw core::ValueError("path is on mount '" + to.prefix + "', start on mount '" + from.prefix + "'");
  }
  std::size_t common = 0;
  while (common < to.parts.size() && common < from.parts.size() && same(to.parts[common], from.parts[common])) {
    ++common;
  }
  std::string out;
  auto append = [&](const std::string& part) {
    if (!out.empty()) out += separator(os);
    out += part;
  };
  for (std::size_t k = common; k < from.parts.size(); ++k) append("..");
  for (std::size_t k = common; k < to.parts.size(); ++k) append(to.parts[k]);
  return out.empty() ? "." : out;
}

// Trailing separators are skipped first, so "/a/b/" gives "b"; a path of separators alone gives an
// empty string.
std::string file_name(const std::string& path, core::Os os) {
  std::size_t end = path.size();
  while (end > 0 && is_separator(path[end - 1], os)) --end;
  std::size_t start = end;
  while (start > 0 && !is_separator(path[start - 1], os)) --start;
  return path.substr(start, end - start);
}

// Drops trailing separators, then the last component, then the separators before it, keeping at
// least one character so that "/a" gives "/". A bare name and "/" itself both give an empty
// string.
std::string parent_path(const std::string& path, core::Os os) {
  std::size_t end = path.size();
  while (end > 0 && is_separator(path[end - 1], os)) --end;
  while (end > 0 && !is_separator(path[end - 1], os)) --end;
  if (end == 0) return "";
  std::size_t keep = end;
  while (keep > 1 && is_separator(path[keep - 1], os)) --keep;
  std::string parent = path.substr(0, keep);
  // "C:" alone names a drive's current folder; its root is "C:\".
  if (os == core::Os::windows && parent.size() == 2 && has_drive(parent, 0)) parent += '\\';
  return parent;
}

// A stored path without a root marker is taken from `folder`; an absolute one replaces the base
// inside join_path.
std::string resolve_stored_path(const std::string& stored, const std::string& folder, const std::string& project_root,
                                core::Os os) {
  if (auto rest = root_relative_part(stored, RootForm::first_component, os)) {
    return core::normalize_lexically(join_path(project_root, *rest, os, Join::platform), os);
  }
  return core::normalize_lexically(join_path(folder, stored, os, Join::platform), os);
}

// Rewrites `stored` for a folder that gets `new_name`, or returns nothing when the path never
// enters that folder by name. With holder "/p/a", folder "/p/old" and new name "new",
// "../old/x.json" pops a, pushes old, matches, and becomes "../new/x.json". The rest of the text
// keeps its spelling. Project root, holder and folder are not made absolute here, so they must be
// given as absolute paths.
std::optional<std::string> renamed_stored_path(const std::string& stored, const std::string& holder,
                                               const std::string& project_root, const std::string& folder,
                                               const std::string& new_name, core::Os os) {
  const bool windows = os == core::Os::windows;
  SplitPath at;
  std::size_t begin = 0;
  if (auto rest = root_relative_part(stored, RootForm::first_component, os)) {
    at = split_absolute(project_root, os);
    // The remainder is a suffix of `stored`, so the difference in length is where it starts;
    // offsets must refer to `stored` itself for the replacement below.
    begin = stored.size() - rest->size();
  } else if (is_absolute_path(stored, os)) {
    if (windows) {
      std::size_t i = stored.rfind("\\\\?\\", 0) == 0 ? 4 : 0;
      if (has_drive(stored, i)) {
        i += 2;
        at.prefix = stored.substr(0, i);
      } else if (i == 0 && !(stored.size() > 1 && is_separator(stored[1], os))) {
        at.prefix = split_absolute(holder, os).prefix;  // "\x" keeps the holder's drive
      }
      begin = i;
    }
  } else {
    // "D:x" depends on the current folder of drive D, which no argument tells.
    if (windows && has_drive(stored, 0)) return std::nullopt;
    at = split_absolute(holder, os);
  }
  const SplitPath target = split_absolute(folder, os);
  auto same = [&](const std::string& a, const std::string& b) {
    return windows ? same_ignoring_ascii_case(a, b) : a == b;
  };
  auto at_target = [&] {
    if (at.parts.size() != target.parts.size() || !same(at.prefix, target.prefix)) return false;
    for (std::size_t k = 0; k < at.parts.size(); ++k) {
      if (!same(at.parts[k], target.parts[k])) return false;
    }
    return true;
  };
  std::vector<std::pair<std::size_t, std::size_t>> entering;  // start and length of each component
  // Running to i == size() lets the last component end without a separator; i = end + 1 then
  // leaves the loop.
  for (std::size_t i = begin; i <= stored.size();) {
    std::size_t end = i;
    while (end < stored.size() && !is_separator(stored[end], os)) ++end;
    const std::string part = stored.substr(i, end - i);
    // Arriving at the folder through ".." is not recorded, as that component does not spell its
    // name and must stay.
    if (part == "..") {
      if (!at.parts.empty()) at.parts.pop_back();
    } else if (!part.empty() && part != ".") {
      at.parts.push_back(part);
      if (at_target()) entering.emplace_back(i, end - i);
    }
    i = end + 1;
  }
  if (entering.empty()) return std::nullopt;
  std::string out = stored;
  // Goes from back to front, since a new name of another length would shift the offsets of later
  // components. "../old/../old/x" has two to replace.
  for (auto it = entering.rbegin(); it != entering.rend(); ++it) out.replace(it->first, it->second, new_name);
  return out;
}

PathForm path_type(const std::string& path, core::Os os) {
  if (starts_with_root_prefix(path)) return PathForm::root;
  if (is_absolute_path(path, os)) return PathForm::absolute;
  return PathForm::relative;
}

// An absolute path is returned as it stands, not normalized; the other two forms are. `parent` or
// `root` may itself be relative, hence make_absolute after the join.
std::string absolute_file_path(const std::string& path, const std::string& parent, const std::string& root,
                               core::Os os) {
  switch (path_type(path, os)) {
    case PathForm::absolute: return path;
    case PathForm::relative:
      if (parent.empty()) throw PathError("Path calculation requires parent path.");
      return core::normalize_lexically(make_absolute(join_path(parent, path, os), os), os);
    case PathForm::root:
      if (root.empty()) throw PathError("Path calculation requires root path.");
      // The dereference always finds a value, because path_type and RootForm::prefix test the same
      // prefix.
      return core::normalize_lexically(
          make_absolute(join_path(root, *root_relative_part(path, RootForm::prefix, os), os), os), os);
  }
  return path;
}

// The marker is held out while the rest is normalized, so that ".." in the rest cannot cancel it.
// It comes back in lower case with one separator of `os`.
std::string normalize_path(const std::string& path, core::Os os) {
  if (path_type(path, os) != PathForm::root) return core::normalize_lexically(path, os);
  std::string rest = core::normalize_lexically(*root_relative_part(path, RootForm::prefix, os), os);
  return std::string(kRootPrefix) + separator(os) + rest;
}

// A path already of the wanted kind is only normalized and needs neither parent nor root.
// Otherwise a missing base throws PathError, and relative_path may throw ValueError across drives.
std::string convert_path_to_type(const std::string& path, PathForm kind, const std::string& parent,
                                 const std::string& root, core::Os os) {
  const PathForm current = path_type(path, os);
  if (current == kind) return normalize_path(path, os);
  if (current == PathForm::relative && parent.empty()) {
    throw PathError("Can not convert path, parent requried.");
  }
  if (current == PathForm::root && root.empty()) throw PathError("Can not convert path, root is required.");
  std::string file = current == PathForm::absolute ? path : absolute_file_path(path, parent, root, os);
  // Needed for absolute input, which has not been normalized up to here.
  file = core::normalize_lexically(file, os);
  switch (kind) {
    case PathForm::absolute: return file;
    case PathForm::relative:
      if (parent.empty()) throw PathError("Can not convert path, parent required.");
      return relative_path(file, parent, os);
    case PathForm::root:
      if (root.empty()) throw PathError("Can not convert path, root is required.");
      // A file outside the root keeps its climb: "/q/x" with root "/p" gives "root:/../q/x". The
      // separator after the marker is "/" on every system.
      return std::string(kRootPrefix) + "/" + relative_path(file, root, os);
  }
  return file;
}

}  // namespace dorv::format
