#include <gtest/gtest.h>

#include "core/paths.hpp"

using dorv::core::Os;

TEST(NormalizeLexically, CollapsesLikeTheFormatExpects) {
  struct Case { const char* in; Os os; const char* out; } cases[] = {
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
  std::string p255 = "C:\\" + std::string(252, 'a');
  std::string p256 = p255 + "b";
  EXPECT_EQ(dorv::core::long_path(p255, Os::windows), p255);
  EXPECT_EQ(dorv::core::long_path(p256, Os::windows), "\\\\?\\" + p256);
  std::string prefixed = "\\\\?\\" + p256;
  EXPECT_EQ(dorv::core::long_path(prefixed, Os::windows), prefixed);
  EXPECT_EQ(dorv::core::long_path(p256, Os::posix), p256);
}
