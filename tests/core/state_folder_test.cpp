// Dorv's own folder in a project: nothing in it is reached through a link,
// whatever was planted there, and the file a link names stays as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "core/errors.hpp"
#include "core/json.hpp"
#include "core/state_folder.hpp"
#include "support/temp_folder.hpp"

namespace dorv::core {
namespace {

namespace fs = std::filesystem;

// One attempt to reach something outside through a link. The function gets the path of the
// project's .dorv folder and must throw.
struct Planted {
  const char* what;
  const char* link;  // below the project, pointing at the outside file or folder
  // Chooses what the link points at: the outside folder if set, otherwise the file notes.txt in
  // it.
  bool to_folder;
  std::function<void(const fs::path& state)> write;
};

// Besides writing, the cases cover opening, reading, listing, removing and moving, and they expect
// one and the same refusal. The functions build their StateFolder themselves, because in the first
// case its construction alone must already be refused.
TEST(StateFolder, WritesNothingThroughALinkPlantedInIt) {
  const std::vector<Planted> cases = {
      {"the folder itself", ".dorv", true, [](const fs::path& state) { StateFolder{state}; }},
      {"a lock file", ".dorv/run.lock", false,
       [](const fs::path& state) { ::close(StateFolder(state).open_file("run.lock", O_RDWR | O_CREAT)); }},
      {"a folder inside", ".dorv/logs", true,
       [](const fs::path& state) { StateFolder(state).write_file("logs/run-1/a.log", "log"); }},
      {"a folder inside, made", ".dorv/slurm", true,
       [](const fs::path& state) { StateFolder(state).make_folders("slurm/run-1", true); }},
      {"a folder inside, by path", ".dorv/logs", true,
       [](const fs::path& state) { write_state_file(state, state / "logs" / "run-1" / "a.log", "log"); }},
      {"a file read", ".dorv/undo.json", false,
       [](const fs::path& state) { (void)StateFolder(state).read_file("undo.json"); }},
      {"a folder read in", ".dorv/undo", true,
       [](const fs::path& state) { (void)StateFolder(state).read_file("undo/1/0.before"); }},
      {"a folder removed in", ".dorv/undo", true,
       [](const fs::path& state) { StateFolder(state).remove("undo/notes.txt"); }},
      {"a folder moved into", ".dorv/undo", true,
       [](const fs::path& state) {
         // The source has to exist, so that the link is what stops the move and not a missing
         // folder.
         fs::create_directory(state.parent_path() / "made");
         StateFolder(state).move_in(state.parent_path() / "made", "undo/1/made");
       }},
      {"a folder moved out of", ".dorv/undo", true,
       [](const fs::path& state) { StateFolder(state).move_out("undo/notes.txt", state.parent_path() / "taken"); }},
      {"a record read", ".dorv/a.json", false,
       [](const fs::path& state) { (void)StateFolder(state).read_file("a.json"); }},
      {"a folder of records read", ".dorv/provenance", true,
       [](const fs::path& state) { (void)StateFolder(state).read_file("provenance/notes.txt"); }},
      {"a folder of records listed", ".dorv/provenance", true,
       [](const fs::path& state) { (void)StateFolder(state).file_names("provenance"); }},
      {"a record removed in a linked folder", ".dorv/provenance", true,
       [](const fs::path& state) { StateFolder(state).remove_file("provenance/notes.txt"); }},
  };
  for (const Planted& planted : cases) {
    SCOPED_TRACE(planted.what);
    // A new folder for each case, so no link or file from an earlier case can affect the next.
    const test::TempFolder folder("dorv_state_folder_test_");
    const fs::path outside = folder.write("outside/notes.txt", "keep");
    const fs::path project = folder.path() / "project";
    fs::create_directories(project / ".dorv");
    const fs::path link = project / planted.link;
    // Matters when the link takes the place of .dorv itself, which was just made as a real folder.
    // For the other cases nothing is there, and remove then does nothing without an error.
    fs::remove(link);
    if (planted.to_folder) fs::create_directory_symlink(outside.parent_path(), link);
    else fs::create_symlink(outside, link);
    try {
      planted.write(project / ".dorv");
      ADD_FAILURE() << "wrote through " << link;
    } catch (const DorvError& e) {
      // The message names the link and not the path asked for: writing logs/run-1/a.log is refused
      // with the path of .dorv/logs.
      EXPECT_EQ(std::string(e.what()),
                link.string() + " is a link: Dorv writes its own files there only in place, never through a link.");
    }
    // The outside file keeps its text, its folder gets no second entry, and the link is still a
    // link, so it was neither followed nor replaced.
    EXPECT_EQ(read_file(outside), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.parent_path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

// Contrasts with the test above: a link is replaced only where it has the name of the file being
// written, not where it stands for a folder on the way.
TEST(StateFolder, ReplacesALinkNamedAsTheFileWrittenWholeAndMakesWhatIsMissing) {
  const test::TempFolder folder("dorv_state_folder_test_");
  const fs::path outside = folder.write("notes.txt", "keep");
  const fs::path project = folder.path() / "project";
  fs::create_directory(project);
  // The folder is made; a link in the file's place is replaced, as a rename
  // replaces it.
  StateFolder(project / ".dorv").write_file("state.json", "{}");
  // A symbolic link cannot be created over an existing name, so the file has to go first.
  fs::remove(project / ".dorv" / "state.json");
  fs::create_symlink(outside, project / ".dorv" / "state.json");
  StateFolder(project / ".dorv").write_file("state.json", "{\"v\": 2}");
  EXPECT_EQ(read_file(outside), "keep");
  EXPECT_FALSE(fs::is_symlink(project / ".dorv" / "state.json"));
  EXPECT_EQ(read_file(project / ".dorv" / "state.json"), "{\"v\": 2}");
  // No temporary file is left, none is made through a link.
  EXPECT_EQ(std::distance(fs::directory_iterator(project / ".dorv"), fs::directory_iterator()), 1);

  const StateFolder state(project / ".dorv");
  // The result tells whether the folder was made by this call, so asking again for the same one
  // gives false.
  EXPECT_TRUE(state.make_folders("slurm/run-1", true));
  EXPECT_FALSE(state.make_folders("slurm/run-1", true));
  // A path that climbs out of the folder is a wrong argument, with an error type of its own, and
  // not a case of a link.
  EXPECT_THROW(state.write_file("../outside.txt", "x"), ValueError);
  // A target the user named outside the folder is written as given.
  write_state_file(project / ".dorv", folder.path() / "mine" / "run.json", "[]");
  // The folder mine did not exist before, so the write also made the missing parent.
  EXPECT_EQ(read_file(folder.path() / "mine" / "run.json"), "[]");

  fs::remove_all(project / ".dorv");
  // A regular file now has the folder's name, and the construction must refuse it.
  test::write_text(project / ".dorv", "");
  EXPECT_THROW(StateFolder{project / ".dorv"}, DorvError);
}

TEST(StateFolder, RemovesLinksInsideAndNotWhatTheyName) {
  const test::TempFolder folder("dorv_state_folder_test_");
  const fs::path outside = folder.write("outside/notes.txt", "keep");
  const fs::path state = folder.path() / "project" / ".dorv";
  fs::create_directories(state.parent_path());
  // Only the project folder exists at this point; .dorv and undo/1 come into being through the
  // StateFolder.
  const StateFolder kept(state);
  kept.write_file("undo/1/0.before", "old");
  // Both links lie inside the folder to be removed. They have to be removed as entries; following
  // the first would delete the outside file.
  fs::create_directory_symlink(outside.parent_path(), state / "undo" / "1" / "planted");
  fs::create_symlink(outside, state / "undo" / "1" / "file-link");
  kept.remove("undo/1");
  // symlink_status does not follow links, so a link left under this name would count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(state / "undo" / "1")));
  EXPECT_EQ(read_file(outside), "keep");
  kept.remove("undo/1");  // missing: nothing to do
  EXPECT_EQ(kept.read_file("undo/1/0.before"), std::nullopt);
}

TEST(StateFolder, ReadsListsAndRemovesItsOwnFilesOnly) {
  const test::TempFolder folder("dorv_state_folder_test_");
  const fs::path outside = folder.write("notes.txt", "keep");
  fs::create_directory(folder.path() / "project");
  const StateFolder state(folder.path() / "project" / ".dorv");
  // Before anything is stored, reading, listing and removing give an empty result and not an
  // error.
  EXPECT_EQ(state.read_file("provenance/a.json"), std::nullopt) << "no folder yet";
  EXPECT_TRUE(state.file_names("provenance").empty());
  EXPECT_FALSE(state.remove_file("provenance/a.json"));
  state.write_file("provenance/a.json", "{}");
  state.write_file("provenance/notes/n.json", "[]");
  fs::create_symlink(outside, state.path() / "provenance" / "b.json");
  EXPECT_EQ(state.read_file("provenance/a.json"), "{}");
  // Regular files only: neither the link nor the folder of notes.
  EXPECT_EQ(state.file_names("provenance"), std::vector<std::string>{"a.json"});
  // Listing passes over the link, but reading it by name is refused. The cast to void marks the
  // result as unused on purpose.
  EXPECT_THROW((void)state.read_file("provenance/b.json"), DorvError);
  // True because a file was there to remove; the same call on the missing file above gave false.
  EXPECT_TRUE(state.remove_file("provenance/a.json"));
  EXPECT_FALSE(fs::exists(state.path() / "provenance" / "a.json"));
  EXPECT_THROW((void)state.read_file("../notes.txt"), ValueError);
  EXPECT_EQ(read_file(outside), "keep");
}

}  // namespace
}  // namespace dorv::core
