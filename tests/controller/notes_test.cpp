/*
 * Checks the life of a note, a text file in the _notes folder of a Container or an Asset: naming,
 * creating, renaming and deleting it. A title is first turned into a file name, and that name is
 * then judged, before anything is written. Each refusal is compared by its full message, and the
 * folder is listed afterwards to show that it did not change. Deleting goes to a trash folder that
 * the test redirects into its own project.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "controller/dorv_error.hpp"
#include "controller/resource_ops.hpp"
#include "core/json.hpp"
#include "format/notes.hpp"
#include "temp_project.hpp"

namespace dorv::controller {
namespace {

namespace fs = std::filesystem;
using testing::expect_message;

// The listing shows every entry, so it reveals leftover temporary files as well as missing notes.
class Notes : public testing::TempProject {
 protected:
  // Every entry of a folder, by name.
  static std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Notes, FileNamesAndTheirProblems) {
  const struct {
    std::string title, file, problem;
  } cases[] = {
      {"field log", "field log.md", ""},
      {"todo.txt", "todo.txt", ""},
      {"archive.tar.gz", "archive.tar.gz", ""},
      {"", "", "a note needs a name"},
      {"..", "..", "\"..\" is no file name"},
      {"a/b", "a/b", "a file name can not hold '/'"},
      {" padded", " padded.md", "a file name does not begin or end with white space"},
      {".hidden", ".hidden", "a note's name does not begin with a dot (the file would be hidden)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(note_file_name(c.title), c.file) << c.title;
    // The file name is checked and not the title: " padded" first becomes " padded.md" and is then
    // refused for its leading space.
    EXPECT_EQ(note_name_problem(c.file), c.problem) << c.title;
  }
}

TEST_F(Notes, NotesFolderOfEveryKindOfPath) {
  const std::string c = container("p");
  const std::string a = asset("p/a");
  const std::string note = write("p/_notes/old.md", "x");
  EXPECT_EQ(notes_folder_for(c), c + "/_notes");
  EXPECT_EQ(notes_folder_for(a), a + "/_notes");
  // A notes folder stands for itself. Without this, a note made from it would land in
  // _notes/_notes.
  EXPECT_EQ(notes_folder_for(c + "/_notes"), c + "/_notes");
  // A note leads to the folder it lies in, so a new one can be made beside it.
  EXPECT_EQ(notes_folder_for(note), c + "/_notes");
  const std::string plain = folder("p/plain");
  expect_message<DorvError>([&] { notes_folder_for(plain); }, plain + " is not a Container, an Asset or a note.");
}

TEST_F(Notes, CreateWritesTheNoteTheLoaderReads) {
  const std::string a = asset("p/a");
  const std::string note = create_note(a, "first look", "# Seen\n\nfine\n");
  EXPECT_EQ(note, a + "/_notes/first look.md");
  EXPECT_EQ(read(note), "# Seen\n\nfine\n");
  // From here on this name hides the fixture's read function, so the file's text has to be read
  // before this line.
  const core::Json read = format::read_notes(a + "/_notes");
  ASSERT_EQ(read.size(), 1u);
  // The loader gives the title without the .md ending, so it equals the one passed to create_note.
  EXPECT_EQ(read[0]["title"], "first look");
  EXPECT_EQ(read[0]["content"], "# Seen\n\nfine\n");
  // Beside the folder's other notes; no temporary file is left.
  create_note(a + "/_notes", "second.txt", "");
  EXPECT_EQ(names(a + "/_notes"), (std::vector<std::string>{"first look.md", "second.txt"}));
}

TEST_F(Notes, CreateRefusesAndLeavesTheDiskAsItWas) {
  const std::string c = container("p");
  write("p/_notes/taken.md", "kept");
  // A link whose target does not exist. A check that follows links would take the name as free, so
  // this case requires one that looks at the link itself.
  fs::create_symlink("gone.md", at("p/_notes/dangling.md"));
  expect_message<DorvError>([&] { create_note(c, "taken", "new"); },
                            "Can not make the note " + c + "/_notes/taken.md: it already exists.");
  expect_message<DorvError>([&] { create_note(c, "dangling.md", "new"); },
                            "Can not make the note " + c + "/_notes/dangling.md: it already exists.");
  expect_message<DorvError>([&] { create_note(c, ".secret", "new"); },
                            c + "/_notes/.secret: a note's name does not begin with a dot (the file would be hidden).");
  EXPECT_EQ(read(c + "/_notes/taken.md"), "kept");
  EXPECT_EQ(names(c + "/_notes"), (std::vector<std::string>{"dangling.md", "taken.md"}));

  // A refused first note makes no notes folder.
  const std::string other = container("p/other");
  expect_message<DorvError>([&] { create_note(other, "", "x"); }, other + "/_notes/: a note needs a name.");
  // The name is checked before the folder is made; otherwise a refused first note would leave an
  // empty _notes behind.
  EXPECT_FALSE(fs::exists(other + "/_notes"));
  // A `_notes` that is a file: refused naming it.
  const std::string blocked = container("p/blocked");
  write("p/blocked/_notes", "");
  // Only the failure is fixed here, not its type. The next line makes sure the file in the way was
  // not replaced by a folder.
  EXPECT_THROW(create_note(blocked, "n", "x"), std::exception);
  EXPECT_EQ(read(blocked + "/_notes"), "");
}

TEST_F(Notes, RenameInPlace) {
  container("p");
  const std::string note = write("p/_notes/draft.md", "text");
  write("p/_notes/other.md", "other");
  const std::string renamed = rename_note(note, "final");
  EXPECT_EQ(renamed, at("p/_notes/final.md"));
  EXPECT_EQ(read(renamed), "text");
  // Renaming to the present name is no clash with itself: the path comes back unchanged.
  EXPECT_EQ(rename_note(renamed, "final.md"), renamed);

  // The message names both the wanted file name and the full path of the note in its way.
  expect_message<DorvError>([&] { rename_note(renamed, "other"); }, "Can not rename " + renamed + " to other.md: " +
                                                                        at("p/_notes/other.md") + " already exists.");
  expect_message<DorvError>([&] { rename_note(renamed, "x/y"); },
                            at("p/_notes/x/y") + ": a file name can not hold '/'.");
  // A file outside a notes folder is refused, so this call can not rename a Container's own object
  // file.
  expect_message<DorvError>([&] { rename_note(at("p/_container.json"), "n"); },
                            at("p/_container.json") + " is not a note.");
  EXPECT_EQ(names(at("p/_notes")), (std::vector<std::string>{"final.md", "other.md"}));
  EXPECT_EQ(read(at("p/_notes/other.md")), "other");
}

TEST_F(Notes, DeleteMovesToTheTrash) {
  // Clears the variable on every way out of the test, so later tests in the process do not use a
  // folder of this project.
  struct Restore {
    ~Restore() { ::unsetenv("XDG_DATA_HOME"); }
  } restore;
  // On Linux desktops the trash lies below XDG_DATA_HOME. Pointing it into the project keeps the
  // user's real trash untouched, and it has to be set before the delete.
  const std::string share = folder("home/share");
  ::setenv("XDG_DATA_HOME", share.c_str(), 1);
  container("p");
  const std::string note = write("p/_notes/old.md", "bye");
  delete_note(note);
  EXPECT_FALSE(fs::exists(note));
  // The trash keeps the file itself under files and a record of the same name plus .trashinfo
  // under info. Both have to be there for a desktop to restore the note.
  EXPECT_EQ(read(share + "/Trash/files/old.md"), "bye");
  EXPECT_TRUE(fs::exists(share + "/Trash/info/old.md.trashinfo"));
  // Only a note goes this way.
  const std::string object = at("p/_container.json");
  expect_message<DorvError>([&] { delete_note(object); }, object + " is not a note.");
  EXPECT_TRUE(fs::exists(object));
}

}  // namespace
}  // namespace dorv::controller
