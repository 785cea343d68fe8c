// Resolving the paths that project files hold (an Asset's `file`, a script's
// `script`): absolute, relative to the holder's folder, or "root:" form.
#include <cctype>

#include "core/errors.hpp"
#include "core/regex.hpp"
#include "store/local.hpp"

namespace dorv::store {

namespace {

bool is_separator(char c, core::Os os) { return c == '/' || (os == core::Os::windows && c == '\\'); }

bool has_drive(const std::string& path, core::Os os) {
  return os == core::Os::windows && path.size() >= 2 && path[1] == ':' &&
         std::isalpha(static_cast<unsigned char>(path[0]));
}

bool is_absolute(const std::string& path, core::Os os) {
  if (os == core::Os::windows) {
    if (path.rfind("\\\\?\\", 0) == 0) return true;
    if (has_drive(path, os)) return path.size() >= 3 && is_separator(path[2], os);
  }
  return !path.empty() && is_separator(path[0], os);
}

// `base` joined with `relative`, the way the platform joins paths.
std::string join(const std::string& base, const std::string& relative, core::Os os) {
  if (relative.empty()) return base;
  const char separator = os == core::Os::windows ? '\\' : '/';
  if (os == core::Os::windows) {
    // "\x" keeps the base's drive; "D:x" names its own drive; "\\server" stands alone.
    const bool unc = relative.size() > 1 && is_separator(relative[0], os) && is_separator(relative[1], os);
    if (is_separator(relative[0], os) && !unc) return has_drive(base, os) ? base.substr(0, 2) + relative : relative;
    if (has_drive(relative, os)) return relative;
  }
  if (is_absolute(relative, os)) return relative;
  if (base.empty()) return relative;
  return is_separator(base.back(), os) ? base + relative : base + separator + relative;
}

const core::Regex& root_form() {
  static const core::Regex pattern("^(root|ROOT):");
  return pattern;
}

}  // namespace

std::string resolve_stored_path(const std::string& stored, const std::string& folder,
                                const std::string& project_root, core::Os os) {
  std::size_t end = 0;
  while (end < stored.size() && !is_separator(stored[end], os)) ++end;
  const std::string first = stored.substr(0, end);
  if (!first.empty() && root_form().search(first)) {
    // Text after the colon within the first component is dropped.
    std::size_t rest = end;
    while (rest < stored.size() && is_separator(stored[rest], os)) ++rest;
    return core::normalize_lexically(join(project_root, stored.substr(rest), os), os);
  }
  return core::normalize_lexically(join(folder, stored, os), os);
}

Json resolve_asset_file(const Json& file, const std::string& folder, const std::string& project_root,
                        core::Os os) {
  if (file.is_null() || (file.is_string() && file.get_ref<const std::string&>().empty())) return nullptr;
  if (!file.is_string()) {
    throw core::TypeError("The file of the Asset in " + folder + " must be a text, not " + python_repr(file));
  }
  return core::long_path(resolve_stored_path(file.get<std::string>(), folder, project_root, os), os);
}

}  // namespace dorv::store
