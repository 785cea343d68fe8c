/*
 * Converts paths to and from UTF-8 and normalises them as text, without asking the file system.
 * The path overload of normalize_lexically goes through UTF-8 to the string one, which sets a
 * Windows prefix aside, collects the remaining parts on a stack and joins them with the platform's
 * separator. Links are not resolved, so "a/link/.." becomes "a" wherever the link leads.
 */
#include "core/paths.hpp"

#include <vector>

namespace dorv::core {

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_from_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path normalize_lexically(const std::filesystem::path& path) {
  return path_from_utf8(normalize_lexically(utf8_from_path(path), host_os()));
}

std::string normalize_lexically(const std::string& path, Os os) {
  if (path.empty()) return ".";
  const bool windows = os == Os::windows;
  auto is_sep = [&](char c) { return c == '/' || (windows && c == '\\'); };
  const char sep = windows ? '\\' : '/';

  std::string prefix;  // drive or UNC/long-path prefix, kept as is
  std::size_t i = 0;
  if (windows) {
    if (path.rfind("\\\\?\\", 0) == 0) {
      prefix = "\\\\?\\";
      i = 4;
    }
    // A drive may follow the long-path prefix or stand alone. The separator after it is not part
    // of the prefix, so "C:a" stays relative and "C:\a" counts as absolute.
    if (path.size() >= i + 2 && path[i + 1] == ':' && std::isalpha(static_cast<unsigned char>(path[i]))) {
      prefix += path.substr(i, 2);
      i += 2;
    } else if (i == 0 && path.size() > 2 && is_sep(path[0]) && is_sep(path[1]) && !is_sep(path[2])) {
      // A network path: "\\server\share" is the drive and stays whole.
      std::size_t server_end = path.find_first_of("/\\", 2);
      std::size_t share_end =
          server_end == std::string::npos ? std::string::npos : path.find_first_of("/\\", server_end + 1);
      std::string drive = path.substr(0, share_end);
      for (char& c : drive)
        if (c == '/') c = '\\';
      prefix += drive;
      i = share_end == std::string::npos ? path.size() : share_end;
    }
  }
  bool absolute = i < path.size() && is_sep(path[i]);
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      // A ".." removes the part before it, vanishes at a root and is kept where a relative path
      // climbs out: "a/../../b" gives "../b", "/../b" gives "/b".
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back("..");
    } else {
      parts.push_back(part);
    }
    part.clear();
  };
  for (; i < path.size(); ++i) {
    if (is_sep(path[i])) flush();
    else part += path[i];
  }
  // The last part has no separator after it and is still waiting in `part`.
  flush();
  // "a/.." leaves nothing and becomes ".", while a bare "C:" stays as it is.
  if (prefix.empty() && !absolute && parts.empty()) return std::string(1, '.');
  std::string out = prefix;
  if (absolute) out += sep;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += sep;
    out += parts[k];
  }
  return out;
}

std::string long_path(const std::string& path, Os os) {
  if (os != Os::windows) return path;
  static const std::string prefix = "\\\\?\\";
  if (path.size() > 255 && path.rfind(prefix, 0) != 0) return prefix + path;
  return path;
}

}  // namespace dorv::core
