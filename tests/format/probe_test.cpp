// Names, kinds and probing a folder for its kind under both tests of what
// counts as an object file.
#include <gtest/gtest.h>

#include "format/names.hpp"
#include "format/probe.hpp"
#include "support/temp_folder.hpp"

namespace dorv::format {
namespace {

namespace fs = std::filesystem;

// Name and kind must convert back to each other, and the object file name is built from the kind's
// name: "asset" gives "_asset.json". The match is exact, so "Container" with a capital is no kind.
TEST(Names, KindsAndTheirTexts) {
  for (Kind kind : {Kind::container, Kind::asset}) {
    EXPECT_EQ(kind_from_name(kind_name(kind)), kind);
    EXPECT_EQ(std::string(object_file_name(kind)), "_" + std::string(kind_name(kind)) + ".json");
  }
  for (const char* other : {"", "Container", "note", "assets"}) EXPECT_EQ(kind_from_name(other), std::nullopt) << other;
}

// The two tests part in just two rows: a folder and a dangling link bearing an object file's name
// count as entries but not as regular files. A link to a real file passes both, because the
// regular-file test follows it.
TEST(Probe, FolderKindUnderEachTest) {
  test::TempFolder root;
  root.write("c/_container.json", "{}");
  root.write("a/_asset.json", "{}");
  root.write("both/_container.json", "{}");
  root.write("both/_asset.json", "{}");
  fs::create_directories(root.path() / "none");
  // Names that are no regular files: a folder, a dangling link, a link to a file.
  fs::create_directories(root.path() / "folder_named/_asset.json");
  fs::create_directories(root.path() / "dangling");
  // The target is never created, so the link itself exists but leads nowhere.
  fs::create_symlink(root.path() / "missing", root.path() / "dangling" / "_container.json");
  fs::create_directories(root.path() / "linked");
  fs::create_symlink(root.path() / "a" / "_asset.json", root.path() / "linked" / "_asset.json");

  struct Case {
    const char* folder;
    FolderKind any_entry;
    FolderKind regular_file;
  };
  const Case cases[] = {
      {"c", FolderKind::container, FolderKind::container},    {"a", FolderKind::asset, FolderKind::asset},
      {"both", FolderKind::both, FolderKind::both},           {"none", FolderKind::none, FolderKind::none},
      {"no-such-folder", FolderKind::none, FolderKind::none}, {"folder_named", FolderKind::asset, FolderKind::none},
      {"dangling", FolderKind::container, FolderKind::none},  {"linked", FolderKind::asset, FolderKind::asset},
  };
  for (const Case& c : cases) {
    std::error_code error;
    EXPECT_EQ(probe_object_files(root.path() / c.folder, ObjectFileTest::any_entry, error).kind(), c.any_entry)
        << c.folder;
    // Finding nothing is an answer, not an error: even the folder that does not exist gives none
    // with the error clear.
    EXPECT_FALSE(error) << c.folder;
    EXPECT_EQ(probe_object_files(root.path() / c.folder, ObjectFileTest::regular_file, error).kind(), c.regular_file)
        << c.folder;
    EXPECT_FALSE(error) << c.folder;
  }
  // A file where a folder is expected holds nothing either.
  std::error_code error;
  EXPECT_EQ(probe_object_files(root.path() / "c" / "_container.json", ObjectFileTest::any_entry, error).kind(),
            FolderKind::none);
  EXPECT_FALSE(error);
}

// Here the question cannot be answered, which must be told apart from an empty folder, so the
// error is set.
TEST(Probe, AFolderThatCannotBeLookedIntoIsAnError) {
  test::TempFolder root;
  root.write("locked/_container.json", "{}");
  // Without search permission on the folder, names inside it cannot be looked up.
  fs::permissions(root.path() / "locked", fs::perms::none);
  std::error_code error;
  probe_object_files(root.path() / "locked", ObjectFileTest::any_entry, error);
  const bool privileged = !error;  // root may look anywhere
  // Restored before the skip and the check, as either may end the test and the temporary folder
  // could not be emptied while this one is locked.
  fs::permissions(root.path() / "locked", fs::perms::owner_all);
  if (privileged) GTEST_SKIP() << "running with privileges that ignore permissions";
  EXPECT_EQ(error, std::errc::permission_denied);
}

}  // namespace
}  // namespace dorv::format
