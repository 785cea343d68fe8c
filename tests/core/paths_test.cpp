/*
 * Checks path handling at two levels. Normalizing and long-path prefixing work on text alone and
 * take the operating system as an argument, so the rules of both systems are tested on either host
 * and no file needs to exist. The UTF-8 conversions are also tried against real files in a
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/paths.hpp"
#include "support/temp_folder.hpp"

using dorv::core::Os;

// A ".." removes the name before it, is dropped directly under a root, and is kept when a relative
// path has nothing left to remove: in "a/../../b" the first one cancels "a" and the second stays,
// giving "../b". Windows results use backslashes, and a "\\?\" prefix or a server and share stay
// whole.
TEST(NormalizeLexically, CollapsesLikeTheFormatExpects) {
  struct Case {
    const char* in;
    Os os;
    const char* out;
  } cases[] = {
      {"/a//b/./c/", Os::posix, "/a/b/c"},
      {"/a/b/../c", Os::posix, "/a/c"},
      {"/../a", Os::posix, "/a"},
      {"a/../../b", Os::posix, "../b"},
      {"", Os::posix, "."},
      {"/", Os::posix, "/"},
      {"C:/data/./x/../y", Os::windows, "C:\\data\\y"},
      {"C:\\data\\\\y\\", Os::windows, "C:\\data\\y"},
      {"\\\\?\\C:\\a\\..\\b", Os::windows, "\\\\?\\C:\\b"},
      {"\\\\server\\share\\a\\..\\b", Os::windows, "\\\\server\\share\\b"},
      {"//server/share/./c", Os::windows, "\\\\server\\share\\c"},
  };
  for (const auto& c : cases) EXPECT_EQ(dorv::core::normalize_lexically(c.in, c.os), c.out) << c.in;
}

TEST(LongPath, PrefixesFrom256CharactersOnWindowsOnly) {
  // Three characters of drive plus 252 make 255, the longest path left bare; one more brings the
  // prefix.
  std::string p255 = "C:\\" + std::string(252, 'a');
  std::string p256 = p255 + "b";
  EXPECT_EQ(dorv::core::long_path(p255, Os::windows), p255);
  EXPECT_EQ(dorv::core::long_path(p256, Os::windows), "\\\\?\\" + p256);
  // A path that already has the prefix comes back unchanged, so applying the function twice does
  // no harm.
  std::string prefixed = "\\\\?\\" + p256;
  EXPECT_EQ(dorv::core::long_path(prefixed, Os::windows), prefixed);
  EXPECT_EQ(dorv::core::long_path(p256, Os::posix), p256);
}

// Names in several scripts survive text -> path -> text, and a file made
// under such a name is listed back under the same text.
TEST(Utf8Paths, RoundTripsNonAsciiNames) {
  namespace fs = std::filesystem;
  const std::string names[] = {"caf\xc3\xa9", "\xd0\xb4\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5",
                               "\xe6\x95\xb0\xe6\x8d\xae", "\xf0\x9f\x93\x81 x", "plain"};
  for (const std::string& name : names) {
    EXPECT_EQ(dorv::core::utf8_from_path(dorv::core::path_from_utf8(name)), name) << name;
    EXPECT_EQ(dorv::core::path_from_utf8(name).filename().u8string().size(), name.size()) << name;
  }
  const dorv::test::TempFolder temp("dorv_utf8_");
  const fs::path& folder = temp.path();
  // The temporary stream closes at the end of the statement, so the files are complete before the
  // folder is listed.
  for (const std::string& name : names) std::ofstream(folder / dorv::core::path_from_utf8(name)) << name;
  std::size_t found = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = dorv::core::utf8_from_path(entry.path().filename());
    EXPECT_NE(std::find(std::begin(names), std::end(names), name), std::end(names)) << name;
    ++found;
  }
  // The lookup above only shows that listed names are known; the count shows that none is missing.
  EXPECT_EQ(found, std::size(names));
}
