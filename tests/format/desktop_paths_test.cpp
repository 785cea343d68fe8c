// The desktop's path rules: the three forms and the conversions between them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/errors.hpp"
#include "format/stored_paths.hpp"

namespace dorv::format {
namespace {

using core::Os;

// The root prefix is matched in any case and needs no slash after it. Absoluteness depends on the
// platform argument, not on the machine running the test: "C:\p\x.csv" is absolute under Windows
// rules but one plain relative name under POSIX rules. "C:p" has a drive but no separator after
// it, so it counts as relative.
TEST(PathType, RecognisesTheThreeForms) {
  struct Case {
    const char* path;
    Os os;
    PathForm type;
  } cases[] = {
      {"ROOT:/data/x.csv", Os::posix, PathForm::root},   {"Root:data", Os::windows, PathForm::root},
      {"data/x.csv", Os::posix, PathForm::relative},     {"/p/x.csv", Os::posix, PathForm::absolute},
      {"C:\\p\\x.csv", Os::windows, PathForm::absolute}, {"C:\\p\\x.csv", Os::posix, PathForm::relative},
      {"C:p", Os::windows, PathForm::relative},
  };
  for (const auto& c : cases) EXPECT_EQ(path_type(c.path, c.os), c.type) << c.path;
}

// Each row goes from one form to another through the folders it names. For example,
// "ROOT:/a/../b.csv" with root "/proj" means "/proj/b.csv", which seen from "/proj/c" is
// "../b.csv". Going from relative to root form uses both folders: "../x/y.csv" under "/proj/a" is
// "/proj/x/y.csv", hence "root:/x/y.csv". On Windows the root is matched without regard to case,
// and the result has a slash after the prefix but backslashes in the rest.
TEST(ConvertPathToType, ConvertsBothWays) {
  struct Case {
    const char* path;
    PathForm kind;
    const char* parent;
    const char* root;
    Os os;
    const char* out;
  } cases[] = {
      {"/proj/a/b.csv", PathForm::relative, "/proj/c", "", Os::posix, "../a/b.csv"},
      {"/proj/a/b.csv", PathForm::root, "", "/proj", Os::posix, "root:/a/b.csv"},
      {"root:/a/b.csv", PathForm::absolute, "", "/proj", Os::posix, "/proj/a/b.csv"},
      {"root:a/b.csv", PathForm::absolute, "", "/proj", Os::posix, "/proj/a/b.csv"},
      {"ROOT:/a/../b.csv", PathForm::relative, "/proj/c", "/proj", Os::posix, "../b.csv"},
      {"../x/y.csv", PathForm::root, "/proj/a", "/proj", Os::posix, "root:/x/y.csv"},
      // Outside the root, the root form keeps "..".
      {"/other/y.csv", PathForm::root, "", "/proj", Os::posix, "root:/../other/y.csv"},
      {"/proj", PathForm::relative, "/proj", "", Os::posix, "."},
      // Already in the asked form: only normalised, whatever the parent.
      {"a//b/./c", PathForm::relative, "/anything", "", Os::posix, "a/b/c"},
      {"root:/x/./y/", PathForm::root, "", "", Os::posix, "root:/x/y"},
      {"C:\\proj\\a\\b.csv", PathForm::relative, "C:\\proj\\c", "", Os::windows, "..\\a\\b.csv"},
      {"c:\\Proj\\a\\b.csv", PathForm::root, "", "C:\\proj", Os::windows, "root:/a\\b.csv"},
      {"root:/a/b.csv", PathForm::absolute, "", "C:\\proj", Os::windows, "C:\\proj\\a\\b.csv"},
      {"root:\\a\\b.csv", PathForm::absolute, "", "C:\\proj", Os::windows, "C:\\proj\\a\\b.csv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convert_path_to_type(c.path, c.kind, c.parent, c.root, c.os), c.out) << c.path;
  }
}

// One folder does not stand in for the other: "/p/a" asked for in root form still fails when only
// the parent "/p" is given. The messages are compared letter for letter, so rewording one in the
// library breaks this test.
TEST(ConvertPathToType, NeedsParentOrRootWithTheTabledMessages) {
  struct Case {
    const char* path;
    PathForm kind;
    const char* parent;
    const char* root;
    const char* message;
  } cases[] = {
      {"a/b.csv", PathForm::absolute, "", "/proj", "Can not convert path, parent requried."},
      {"root:/a", PathForm::absolute, "/p", "", "Can not convert path, root is required."},
      {"/p/a", PathForm::root, "/p", "", "Can not convert path, root is required."},
      {"/p/a", PathForm::relative, "", "/p", "Can not convert path, parent required."},
  };
  for (const auto& c : cases) {
    try {
      convert_path_to_type(c.path, c.kind, c.parent, c.root, Os::posix);
      // Records the failure without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message) << c.path;
    }
  }
  // No relative path leads from one drive to another, so this is an error although a parent is
  // given.
  EXPECT_THROW(convert_path_to_type("D:\\x", PathForm::relative, "C:\\p", "", Os::windows), core::ValueError);
}

// An absolute path comes back untouched, ".." included, while the other two forms are joined to
// their folder and normalised: "../d.csv" under "/p/a/b" climbs to "/p/a" and gives "/p/a/d.csv".
TEST(AbsoluteFilePath, ResolvesRelativeAndRootForms) {
  EXPECT_EQ(absolute_file_path("/x/../y", "", "", Os::posix), "/x/../y");  // absolute: unchanged
  EXPECT_EQ(absolute_file_path("../d.csv", "/p/a/b", "", Os::posix), "/p/a/d.csv");
  EXPECT_EQ(absolute_file_path("root:/d.csv", "", "/p", Os::posix), "/p/d.csv");
  // A second slash does not escape the root.
  EXPECT_EQ(absolute_file_path("root://d.csv", "", "/p", Os::posix), "/p/d.csv");
  // The root is given here, yet a plain relative path resolves only against the parent; the second
  // block checks the reverse.
  try {
    absolute_file_path("d.csv", "", "/p", Os::posix);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Path calculation requires parent path.");
  }
  try {
    absolute_file_path("root:/d.csv", "/p", "", Os::posix);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Path calculation requires root path.");
  }
}

// The prefix comes out in lower case and the rest is normalised on its own. A leading ".." has
// nothing to cancel and stays, so "root:/../up" is unchanged. Under Windows rules even the slash
// after the prefix turns into a backslash, unlike in the results of convert_path_to_type.
TEST(NormalizePath, KeepsTheRootPrefix) {
  struct Case {
    const char* in;
    Os os;
    const char* out;
  } cases[] = {
      {"root:/a//b/../c", Os::posix, "root:/a/c"},
      {"root:/x/./y/", Os::posix, "root:/x/y"},
      {"Root:", Os::posix, "root:/."},
      {"root:/../up", Os::posix, "root:/../up"},
      {"/a/./b/", Os::posix, "/a/b"},
      {"a/..", Os::posix, "."},
      {"root:/a/b", Os::windows, "root:\\a\\b"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_path(c.in, c.os), c.out) << c.in;
}

TEST(PathPieces, NameAndParentOnBothPlatforms) {
  EXPECT_EQ(file_name("/p/a/data.csv"), "data.csv");
  // The trailing slash does not count as an empty last piece: "a" is what gets cut off.
  EXPECT_EQ(parent_path("/p/a/", Os::posix), "/p");
  EXPECT_EQ(parent_path("/a", Os::posix), "/");
  // The parent of a top-level entry keeps its separator, since "C:" alone would not be an absolute
  // path.
  EXPECT_EQ(parent_path("C:\\a", Os::windows), "C:\\");
  EXPECT_EQ(file_name("C:\\a\\b.txt", Os::windows), "b.txt");
  // An absolute child replaces the parent instead of being appended to it.
  EXPECT_EQ(join_path("/p", "/abs", Os::posix), "/abs");
}

}  // namespace
}  // namespace dorv::format
