// Stored paths: the loader's rule on both platforms, and where the loader's
// and the desktop's readings of the same text differ.
#include <gtest/gtest.h>

#include "format/stored_paths.hpp"

namespace dorv::format {
namespace {

using core::Os;

// One row: a stored text, the platform whose rules read it, and the full path it must resolve to.
// `expected` is in that platform's own separators, so a Windows row expects backslashes even where
// the stored text has slashes.
struct PathCase {
  Os os;
  const char* stored;
  const char* expected;
};

class StoredPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(StoredPathTest, Resolves) {
  const PathCase& c = GetParam();
  const bool windows = c.os == Os::windows;
  // The holding folder lies two levels below the root, so a result shows which base was used:
  // `x.csv` lands in /proj/sub/asset, `root:/data/a.csv` in /proj/data, and `../raw/x.csv` climbs
  // one level to /proj/sub/raw.
  const std::string folder = windows ? "C:\\proj\\sub\\asset" : "/proj/sub/asset";
  const std::string root = windows ? "C:\\proj" : "/proj";
  EXPECT_EQ(resolve_stored_path(c.stored, folder, root, c.os), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredPathTest,
    ::testing::Values(PathCase{Os::posix, "root:/data/a.csv", "/proj/data/a.csv"},
                      PathCase{Os::posix, "ROOT:/data/a.csv", "/proj/data/a.csv"},
                      PathCase{Os::posix, "root:data/a.csv", "/proj/a.csv"},  // text after the colon is dropped
                      PathCase{Os::posix, "root:", "/proj"}, PathCase{Os::posix, "root://x//y/../z", "/proj/x/z"},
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

TEST(RootForm, LoaderAndDesktopReadings) {
  // `std::nullopt` means the text is not in root form under that reading, whereas an empty string
  // means that it is, and names the root itself, as `root:` does.
  struct Case {
    const char* path;
    std::optional<std::string> first_component;
    std::optional<std::string> prefix;
  };
  // For `root:data/a.csv`, `first_component` drops everything up to the first separator and leaves
  // `a.csv`; `prefix` drops just the five characters `root:` and leaves `data/a.csv`. The
  // mixed-case `Root:` is a root form for `prefix` alone.
  const Case cases[] = {
      {"root:/data/a.csv", "data/a.csv", "data/a.csv"},
      {"ROOT:/data", "data", "data"},
      {"Root:/data", std::nullopt, "data"},
      {"root:data/a.csv", "a.csv", "data/a.csv"},
      {"root://x", "x", "x"},
      {"root:", "", ""},
      {"data/root:/x", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(root_relative_part(c.path, RootForm::first_component, Os::posix), c.first_component) << c.path;
    EXPECT_EQ(root_relative_part(c.path, RootForm::prefix, Os::posix), c.prefix) << c.path;
  }
}

TEST(JoinPath, PlatformAndPlainJoinsOnWindows) {
  struct Case {
    const char* child;
    const char* platform;
    const char* plain;
  };
  // The two joins part on children that are neither plain names nor full paths. `\x` keeps the
  // base's drive under `platform` but replaces the whole base under `plain`; `D:x` replaces the
  // base under `platform` but is appended under `plain`. An empty child leaves the base as it is
  // in the first and adds a separator in the second.
  const Case cases[] = {
      {"x\\y", "C:\\p\\x\\y", "C:\\p\\x\\y"},
      {"\\x", "C:\\x", "\\x"},
      {"D:x", "D:x", "C:\\p\\D:x"},
      {"D:\\x", "D:\\x", "D:\\x"},
      {"", "C:\\p", "C:\\p\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(join_path("C:\\p", c.child, Os::windows, Join::platform), c.platform) << c.child;
    EXPECT_EQ(join_path("C:\\p", c.child, Os::windows, Join::plain), c.plain) << c.child;
  }
  EXPECT_EQ(join_path("/p", "x", Os::posix, Join::platform), "/p/x");
  // An absolute child replaces the base, so the base's trailing slash has no effect.
  EXPECT_EQ(join_path("/p/", "/x", Os::posix, Join::plain), "/x");
}


// A rename of /proj/exp-b to exp-c: the stored paths that enter it by name
// take the new name, in their own form; the others stay as they are.
TEST(RenamedStoredPath, EntersTheFolderByName) {
  // `holder` is the folder whose stored path is read, the starting point for relative texts.
  // `expected` is the rewritten text, or `std::nullopt` when the rename leaves the text as it is.
  struct Case {
    Os os;
    const char* holder;
    const char* stored;
    std::optional<std::string> expected;
  };
  // The name must match a whole component, so `exp-bb` and `exp-b-1` do not count. Text around it
  // is kept, doubled and mixed separators included, and both passes through the folder change in
  // `../../exp-b/../exp-b/x`. Windows rows match without regard to case: `EXP-B` becomes `exp-c`,
  // and `c:` still finds the folder on `C:`.
  const Case cases[] = {
      {Os::posix, "/proj/exp-a/ref", "root:/exp-b/run1/data.csv", "root:/exp-c/run1/data.csv"},
      {Os::posix, "/proj/exp-a/ref", "ROOT:exp-b", std::nullopt},  // the loader drops "exp-b" after the colon
      {Os::posix, "/proj/exp-a/ref", "root://exp-b//run1", "root://exp-c//run1"},
      {Os::posix, "/proj/exp-a/ref", "../../exp-b/run1/data.csv", "../../exp-c/run1/data.csv"},
      {Os::posix, "/proj/exp-a/ref", "/proj/exp-b/run1/data.csv", "/proj/exp-c/run1/data.csv"},
      {Os::posix, "/proj/exp-a/ref", "/proj/./exp-b", "/proj/./exp-c"},  // the folder itself
      {Os::posix, "/proj/exp-a/ref", "../../exp-b/../exp-b/x", "../../exp-c/../exp-c/x"},
      {Os::posix, "/proj/exp-a/ref", "root:/exp-bb/x.csv", std::nullopt},
      {Os::posix, "/proj/exp-a/ref", "../../exp-b-1/x.csv", std::nullopt},
      {Os::posix, "/proj/exp-a/ref", "/elsewhere/exp-b/x.csv", std::nullopt},
      {Os::posix, "/proj", "exp-b/clean.py", "exp-c/clean.py"},
      // From inside the folder: relative paths move along, unless they leave and come back by name.
      {Os::posix, "/proj/exp-b/run1", "data.csv", std::nullopt},
      {Os::posix, "/proj/exp-b/run1", "../../exp-a/x.csv", std::nullopt},
      {Os::posix, "/proj/exp-b/run1", "../../exp-b/run2/x.csv", "../../exp-c/run2/x.csv"},
      {Os::posix, "/proj/exp-b/run1", "/proj/exp-b/run1/data.csv", "/proj/exp-c/run1/data.csv"},
      {Os::windows, "C:\\proj\\exp-a\\ref", "root:\\EXP-B\\run1\\x.csv", "root:\\exp-c\\run1\\x.csv"},
      {Os::windows, "C:\\proj\\exp-a\\ref", "..\\../exp-b\\x.csv", "..\\../exp-c\\x.csv"},
      {Os::windows, "C:\\proj\\exp-a\\ref", "c:\\proj\\exp-b\\x.csv", "c:\\proj\\exp-c\\x.csv"},
      {Os::windows, "C:\\proj\\exp-a\\ref", "\\proj\\exp-b\\x.csv", "\\proj\\exp-c\\x.csv"},
      {Os::windows, "C:\\proj\\exp-a\\ref", "D:\\proj\\exp-b\\x.csv", std::nullopt},
      {Os::windows, "C:\\proj\\exp-a\\ref", "C:exp-b\\x.csv", std::nullopt},
  };
  for (const Case& c : cases) {
    const bool windows = c.os == Os::windows;
    const std::string root = windows ? "C:\\proj" : "/proj";
    const std::string folder = windows ? "C:\\proj\\exp-b" : "/proj/exp-b";
    // The new name is a bare folder name, while `folder` is the full old path.
    EXPECT_EQ(renamed_stored_path(c.stored, c.holder, root, folder, "exp-c", c.os), c.expected)
        << c.stored << " from " << c.holder;
  }
}

// Renaming the root: root-form paths follow it, absolute ones take the new name.
TEST(RenamedStoredPath, RootFolder) {
  // The folder being renamed is the root itself here, so both arguments are the same path. `root:`
  // does not spell its name, and nothing in the text has to change.
  EXPECT_EQ(renamed_stored_path("root:/a/x.csv", "/data/proj/a", "/data/proj", "/data/proj", "p2", Os::posix),
            std::nullopt);
  // From /data/proj/a, `../b` climbs to /data/proj and no further, so the root's name is not used.
  EXPECT_EQ(renamed_stored_path("../b/x.csv", "/data/proj/a", "/data/proj", "/data/proj", "p2", Os::posix),
            std::nullopt);
  EXPECT_EQ(renamed_stored_path("/data/proj/b/x.csv", "/data/proj/a", "/data/proj", "/data/proj", "p2", Os::posix),
            "/data/p2/b/x.csv");
  // The `..` leaves the root for /data and `proj` enters it again by name, so even a root-form
  // text needs the new name.
  EXPECT_EQ(renamed_stored_path("root:/../proj/b", "/data/proj/a", "/data/proj", "/data/proj", "p2", Os::posix),
            "root:/../p2/b");
}

}  // namespace
}  // namespace dorv::format
