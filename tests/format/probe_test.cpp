// Names, kinds and probing a folder for its kind under both tests of what
// counts as an object file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "format/folder_listing.hpp"
#include "format/names.hpp"
#include "format/open_folder.hpp"
#include "format/probe.hpp"
#include "support/temp_folder.hpp"

namespace dorv::format {
namespace {

namespace fs = std::filesystem;

TEST(Names, KindsAndTheirTexts) {
  // Each kind must survive the trip to its name and back, and its file name must be built from
  // that name, as "container" gives "_container.json".
  for (Kind kind : {Kind::container, Kind::asset}) {
    EXPECT_EQ(kind_from_name(kind_name(kind)), kind);
    EXPECT_EQ(std::string(object_file_name(kind)), "_" + std::string(kind_name(kind)) + ".json");
  }
  // Matching is exact: a capital, a plural or an empty text gives no kind.
  for (const char* other : {"", "Container", "note", "assets"}) EXPECT_EQ(kind_from_name(other), std::nullopt) << other;
}

// The two tests differ only where the name exists but leads to no regular file. A link is followed
// by the regular-file test, so "linked" is an Asset under both, while "dangling" is a Container by
// name alone.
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
  // The target is never created, so the name is there but following it finds nothing.
  fs::create_symlink(root.path() / "missing", root.path() / "dangling" / "_container.json");
  fs::create_directories(root.path() / "linked");
  fs::create_symlink(root.path() / "a" / "_asset.json", root.path() / "linked" / "_asset.json");

  // One folder with the kind expected under each of the two tests.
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
    // Absence is an answer and not an error, so this holds for "no-such-folder" and the dangling
    // link as well.
    EXPECT_FALSE(error) << c.folder;
    EXPECT_EQ(probe_object_files(root.path() / c.folder, ObjectFileTest::regular_file, error).kind(), c.regular_file)
        << c.folder;
    EXPECT_FALSE(error) << c.folder;
  }
  // A file where a folder is expected holds nothing either.
  std::error_code error;
  // Here the path runs through a regular file, which the system reports differently from a missing
  // name, yet the result must be the same: no kind and no error.
  EXPECT_EQ(probe_object_files(root.path() / "c" / "_container.json", ObjectFileTest::any_entry, error).kind(),
            FolderKind::none);
  EXPECT_FALSE(error);
}

// A sub-folder probed through its open parent (from one read of its listing
// where that holds it all) tells what probing it by path tells, under both
// tests, also when its listing takes several reads or was read before.
TEST(Probe, ThroughTheOpenParentAsByPath) {
  test::TempFolder root;
  root.write("c/_container.json", "{}");
  root.write("c/_scripts.json", "[]");
  root.write("c/_notes/n.md", "x");
  fs::create_directories(root.path() / "c/sub");
  // A link to a folder among the sub-folders: both ways of probing must agree on whether it is
  // listed.
  fs::create_directory_symlink(root.path() / "c/sub", root.path() / "c/linked");
  root.write("a/_asset.json", "{}");
  root.write("a/_notes/n.md", "x");
  root.write("a-linked-notes/_asset.json", "{}");
  // This and the next two folders vary what `_notes` is: a link to a folder, a plain file, a
  // dangling link. The test fixes no answer for them, only that both ways give the same one.
  fs::create_directory_symlink(root.path() / "a/_notes", root.path() / "a-linked-notes/_notes");
  root.write("a-notes-file/_asset.json", "{}");
  root.write("a-notes-file/_notes", "x");
  root.write("a-dangling-notes/_asset.json", "{}");
  fs::create_symlink(root.path() / "missing", root.path() / "a-dangling-notes/_notes");
  fs::create_directories(root.path() / "folder_named/_asset.json");
  fs::create_directories(root.path() / "dangling");
  fs::create_symlink(root.path() / "missing", root.path() / "dangling/_container.json");
  root.write("both/_container.json", "{}");
  root.write("both/_asset.json", "{}");
  // Listings far larger than one read: plain, an Asset, a Container.
  for (const char* large : {"large-plain", "large-asset", "large-container"}) {
    // Each name has 32 to 35 characters, so one folder's names alone come to over 51,000 bytes.
    for (int i = 0; i < 1500; ++i) {
      root.write(std::string(large) + "/a-file-with-a-rather-long-name-" + std::to_string(i), "");
    }
  }
  // Listing order is up to the file system, so the object file may turn up in any of the reads,
  // not necessarily the last.
  root.write("large-asset/_asset.json", "{}");
  fs::create_directories(root.path() / "large-asset/_notes");
  root.write("large-container/_container.json", "{}");
  fs::create_directories(root.path() / "large-container/inner");

  // Takes its vector by value and returns it sorted, because the order of the sub-folders is not
  // part of the comparison.
  const auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };
  // Opened once the tree is complete and shared by all 44 combinations: eleven folders, two tests,
  // listed before or not.
  const OpenFolder parent(root.path().string());
  for (const char* name : {"c", "a", "a-linked-notes", "a-notes-file", "a-dangling-notes", "folder_named", "dangling",
                           "both", "large-plain", "large-asset", "large-container"}) {
    for (const ObjectFileTest test : {ObjectFileTest::any_entry, ObjectFileTest::regular_file}) {
      for (const bool listed_before : {false, true}) {
        SCOPED_TRACE(std::string(name) + (test == ObjectFileTest::any_entry ? " any entry" : " regular file") +
                     (listed_before ? ", listed before" : ""));
        // Opened anew for each combination, so a listing read in one cannot affect the case that
        // needs an unread folder.
        const std::optional<OpenFolder> sub = parent.sub(name);
        // An assertion that stops the test, since the lines below dereference the value.
        ASSERT_TRUE(sub);
        // Only the effect on the open folder matters, so the result is dropped; the probe that
        // follows must still see every entry.
        if (listed_before) sub->list();
        const FolderListing opened = sub->probe(test);
        const FolderListing by_path = probe_folder(root.path() / name, test);
        // Compared field by field, so a failure shows which part differs, and the trace above adds
        // the folder and mode.
        EXPECT_EQ(opened.folder, by_path.folder);
        EXPECT_EQ(opened.has_container_file, by_path.has_container_file);
        EXPECT_EQ(opened.has_asset_file, by_path.has_asset_file);
        EXPECT_EQ(opened.has_scripts_file, by_path.has_scripts_file);
        EXPECT_EQ(opened.has_notes_folder, by_path.has_notes_folder);
        EXPECT_EQ(sorted(opened.folders), sorted(by_path.folders));
      }
    }
  }
}

// Unlike a missing name, a folder that denies the lookup leaves the question open, so the probe
// must report the error instead of passing it off as no kind.
TEST(Probe, AFolderThatCannotBeLookedIntoIsAnError) {
  test::TempFolder root;
  root.write("locked/_container.json", "{}");
  // Without search permission on the folder, looking up a name inside it fails for an ordinary
  // user.
  fs::permissions(root.path() / "locked", fs::perms::none);
  std::error_code error;
  probe_object_files(root.path() / "locked", ObjectFileTest::any_entry, error);
  const bool privileged = !error;  // root may look anywhere
  // Given back before the skip or the check can leave the test, so that the temporary folder can
  // be removed.
  fs::permissions(root.path() / "locked", fs::perms::owner_all);
  if (privileged) GTEST_SKIP() << "running with privileges that ignore permissions";
  // Comparing with std::errc goes by the portable meaning of the code, not by one platform's
  // number.
  EXPECT_EQ(error, std::errc::permission_denied);
}

}  // namespace
}  // namespace dorv::format
