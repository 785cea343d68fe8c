#pragma once
// Path rules shared by every layer. Platform-specific rules are pure functions
// taking the platform, so every platform's rule is testable anywhere.
#include <filesystem>
#include <string>
#include <string_view>

namespace dorv::core {

enum class Os { posix, windows };

constexpr Os host_os() {
#ifdef _WIN32
  return Os::windows;
#else
  return Os::posix;
#endif
}

// A path from UTF-8 text and back. Project files, Python and the desktop hold
// paths as UTF-8 text; std::filesystem::path from a char string would use the
// ANSI code page on Windows, so these go through char8_t.
std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_from_path(const std::filesystem::path& path);

// Lexical normalisation: repeated separators, "." and ".." collapsed, no
// trailing separator (a bare root keeps its separator).
std::filesystem::path normalize_lexically(const std::filesystem::path& path);
std::string normalize_lexically(const std::string& path, Os os);

// Windows long-path rule: 256 or more characters get the "\\?\" prefix once.
std::string long_path(const std::string& path, Os os);

}  // namespace dorv::core
