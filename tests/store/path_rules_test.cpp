// The object-level path rule on both platforms and the Windows long-path rule.
#include <gtest/gtest.h>

#include "store/local.hpp"

namespace dorv::store {
namespace {

using core::Os;

struct PathCase {
  Os os;
  const char* stored;
  const char* expected;
};

class StoredPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(StoredPathTest, Resolves) {
  const PathCase& c = GetParam();
  const bool windows = c.os == Os::windows;
  const std::string folder = windows ? "C:\\proj\\sub\\asset" : "/proj/sub/asset";
  const std::string root = windows ? "C:\\proj" : "/proj";
  EXPECT_EQ(resolve_stored_path(c.stored, folder, root, c.os), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredPathTest,
    ::testing::Values(
        PathCase{Os::posix, "root:/data/a.csv", "/proj/data/a.csv"},
        PathCase{Os::posix, "ROOT:/data/a.csv", "/proj/data/a.csv"},
        PathCase{Os::posix, "root:data/a.csv", "/proj/a.csv"},  // text after the colon is dropped
        PathCase{Os::posix, "root:", "/proj"},
        PathCase{Os::posix, "root://x//y/../z", "/proj/x/z"},
        PathCase{Os::posix, "Root:/data/a.csv", "/proj/sub/asset/Root:/data/a.csv"},
        PathCase{Os::posix, "xroot:/a", "/proj/sub/asset/xroot:/a"},
        PathCase{Os::posix, "a/root:/b", "/proj/sub/asset/a/root:/b"},
        PathCase{Os::posix, "../raw/x.csv", "/proj/sub/raw/x.csv"},
        PathCase{Os::posix, "x.csv", "/proj/sub/asset/x.csv"},
        PathCase{Os::posix, "/abs//d/./e.csv", "/abs/d/e.csv"},
        PathCase{Os::windows, "root:/data/a.csv", "C:\\proj\\data\\a.csv"},
        PathCase{Os::windows, "ROOT:\\data\\a.csv", "C:\\proj\\data\\a.csv"},
        PathCase{Os::windows, "..\\raw/x.csv", "C:\\proj\\sub\\raw\\x.csv"},
        PathCase{Os::windows, "D:\\other\\x.csv", "D:\\other\\x.csv"},
        PathCase{Os::windows, "\\top\\x.csv", "C:\\top\\x.csv"}));

TEST(AssetFile, MissingNullOrEmptyIsNull) {
  for (const Json& file : {Json(nullptr), Json("")}) {
    EXPECT_EQ(resolve_asset_file(file, "/p/a", "/p", Os::posix), nullptr);
  }
}

TEST(AssetFile, WindowsLongPathRule) {
  const std::string folder = "C:\\" + std::string(200, 'f');
  auto resolved_length = [&](std::size_t length) {
    // folder + "\" + name of the length that makes the whole path `length` long
    const std::string name(length - folder.size() - 1, 'n');
    return resolve_asset_file(name, folder, "C:\\", Os::windows).get<std::string>();
  };
  EXPECT_EQ(resolved_length(255).size(), 255u);
  EXPECT_EQ(resolved_length(256), "\\\\?\\" + folder + "\\" + std::string(256 - folder.size() - 1, 'n'));
  const std::string prefixed = "\\\\?\\" + folder + "\\" + std::string(100, 'n');
  EXPECT_EQ(resolve_asset_file(prefixed, folder, "C:\\", Os::windows), prefixed);
  // Other platforms never get the prefix.
  const std::string long_posix = "/" + std::string(300, 'p');
  EXPECT_EQ(resolve_asset_file(long_posix, "/", "/", Os::posix), long_posix);
}

}  // namespace
}  // namespace dorv::store
