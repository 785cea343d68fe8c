// The desktop's undo journal over real operations: undo puts back the bytes
// exactly (renames and made folders too), redo does the change again, a file
// changed since by someone else is refused with nothing changed, the journal
// stays within its size, and its folder is never reached through a link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "controller/dorv_error.hpp"
#include "controller/resource_ops.hpp"
#include "controller/undo_journal.hpp"
#include "core/errors.hpp"
#include "core/json.hpp"
#include "temp_project.hpp"

namespace dorv::controller {
namespace {

using core::Json;
namespace fs = std::filesystem;
using testing::expect_message;

// The folders below ROOT/.dorv/undo: one per open journal.
std::vector<fs::path> undo_folders(const fs::path& root) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(root / ".dorv/undo")) out.push_back(entry.path());
  return out;
}

fs::path session_folder(const fs::path& root) {
  const auto folders = undo_folders(root);
  EXPECT_EQ(folders.size(), 1u);
  return folders.empty() ? fs::path() : folders.front();
}

class UndoJournalTest : public testing::TempProject {
 protected:
  void SetUp() override {
    // Folders the journal drops go to a trash of the test's own.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data) saved_data_ = data;
    ::setenv("XDG_DATA_HOME", (root_ / "share").c_str(), 1);
    container("study", {{"name", "Study"}});
    container("study/site-north", {{"name", "site-north"}, {"metadata", {{"depth", 3}}}});
    container("study/site-north/day-1", {{"name", "day-1"}});
    asset("study/site-north/day-1/raw", {{"name", "raw"}, {"file", "raw.csv"}});
    write("study/site-north/day-1/raw/raw.csv", "a,b\n1,2\n");
    write("study/incoming/extra.csv", "a,b\n3,4\n");
    // Written without a final newline and with odd spacing: undo gives these
    // bytes back, not a re-dump.
    write("study/site-north/_container.json", "{ \"name\":\"site-north\",\"metadata\":{\"depth\":3}}");
  }
  void TearDown() override {
    if (saved_data_) ::setenv("XDG_DATA_HOME", saved_data_->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  }

  // Every entry below study/ but the state folder: content or "/" for folders.
  std::map<std::string, std::string> disk() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(at("study"))) {
      const std::string relative = entry.path().lexically_relative(at()).string();
      if (relative.rfind("study/.dorv", 0) == 0) continue;
      out[relative] = entry.is_directory() ? "/" : read(entry.path().string());
    }
    return out;
  }

  fs::path study() const { return root_ / "study"; }
  fs::path north() const { return root_ / "study/site-north"; }

  std::optional<std::string> saved_data_;
};

// Each operation the desktop records, with the scopes it records in.
struct OperationCase {
  const char* name;
  std::function<std::vector<UndoScope>(const fs::path& study)> scopes;
  std::function<void(const fs::path& study)> run;
};

TEST_F(UndoJournalTest, UndoRestoresBytesExactlyAndRedoDoesItAgain) {
  const std::vector<OperationCase> cases = {
      {"save with rename",
       [](const fs::path& s) {
         return std::vector<UndoScope>{{s / "site-north", 0}, {s, 0}};
       },
       [](const fs::path& s) {
         SaveOptions options;
         options.rename_folder = true;
         const std::string id = (s / "site-north").string();
         save_form(id, Resource::container, {{"name", "site-south"}, {"metadata", {{"depth", 4}}}}, load_resource(id),
                   options);
       }},
      {"make a child",
       [](const fs::path& s) {
         return std::vector<UndoScope>{{s / "site-north", 0}};
       },
       [](const fs::path& s) {
         add_child((s / "site-north").string(), std::nullopt, {{"name", "day-2"}});
       }},
      {"exclude",
       [](const fs::path& s) {
         return std::vector<UndoScope>{{s / "site-north", 0}, {s, 0}};
       },
       [](const fs::path& s) { exclude_tree((s / "site-north").string()); }},
      {"duplicate",
       [](const fs::path& s) {
         return std::vector<UndoScope>{{s, 0}};
       },
       [](const fs::path& s) { duplicate_tree((s / "site-north").string()); }},
      {"add an Asset, its data file moved in",
       [](const fs::path& s) {
         return std::vector<UndoScope>{{s / "site-north", 1}, {s / "incoming", 0}};
       },
       [](const fs::path& s) {
         add_asset((s / "site-north").string(), std::nullopt,
                   {{"name", "extra"}, {"file", (s / "incoming/extra.csv").string()}}, MoveAssetFile::move,
                   PathType::relative, s.string());
       }},
      {"save an Asset, its data file moved in",
       [](const fs::path& s) {
         return std::vector<UndoScope>{{s / "site-north/day-1/raw", 1}, {s / "incoming", 0}};
       },
       [](const fs::path& s) {
         const std::string id = (s / "site-north/day-1/raw").string();
         SaveOptions options;
         options.move_file = MoveAssetFile::move;
         options.root = s.string();
         save_form(id, Resource::asset, {{"name", "raw"}, {"file", (s / "incoming/extra.csv").string()}},
                   load_resource(id), options);
       }},
      {"rename with stored paths, whole project",
       [](const fs::path& s) {
         return std::vector<UndoScope>{{s, -1}};
       },
       [](const fs::path& s) { rename_folder_updating_paths((s / "site-north/day-1").string(), "day-01"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UndoJournal journal(study());
    const auto original = disk();
    journal.record(c.name, c.scopes(study()), [&] { c.run(study()); });
    const auto changed = disk();
    ASSERT_NE(changed, original);
    ASSERT_TRUE(journal.can_undo());
    EXPECT_EQ(journal.undo_label(), c.name);

    EXPECT_EQ(journal.undo(), c.name);
    EXPECT_EQ(disk(), original);
    EXPECT_FALSE(journal.can_undo());
    EXPECT_EQ(journal.redo_label(), c.name);

    EXPECT_EQ(journal.redo(), c.name);
    EXPECT_EQ(disk(), changed);
    journal.undo();
    EXPECT_EQ(disk(), original);
  }
}

TEST_F(UndoJournalTest, ChangesUndoInTurnAndANewChangeDropsTheRedo) {
  UndoJournal journal(study());
  const auto original = disk();
  journal.record("Make day-2", {{north(), 0}}, [&] { add_child(north().string(), std::nullopt, {{"name", "day-2"}}); });
  const auto one = disk();
  journal.record("Exclude site-north", {{north(), 0}, {study(), 0}}, [&] { exclude_tree(north().string()); });
  journal.undo();
  EXPECT_EQ(disk(), one);
  journal.undo();
  EXPECT_EQ(disk(), original);
  journal.redo();
  EXPECT_EQ(disk(), one);
  // The undone exclusion goes.
  journal.record("Make day-3", {{north(), 0}}, [&] { add_child(north().string(), std::nullopt, {{"name", "day-3"}}); });
  EXPECT_FALSE(journal.can_redo());
  EXPECT_EQ(journal.undo_label(), "Make day-3");
  // An undone Make's folder, put away in the journal, goes to the trash from
  // where it was made when a new change drops it.
  journal.undo();
  journal.record("Save", {{north(), 0}}, [&] {
    SaveOptions options;
    save_form(north().string(), Resource::container, {{"name", "site-north"}}, load_resource(north().string()),
              options);
  });
  EXPECT_FALSE(fs::exists(north() / "day-3"));
  EXPECT_TRUE(fs::exists(root_ / "share/Trash/files/day-3/_container.json"));
}

TEST_F(UndoJournalTest, NothingChangedRecordsNothing) {
  UndoJournal journal(study());
  journal.record("Nothing", {{north(), 0}}, [] {});
  EXPECT_FALSE(journal.can_undo());
  expect_message<DorvError>([&] { journal.undo(); }, "There is nothing to undo.");
  expect_message<DorvError>([&] { journal.redo(); }, "There is nothing to redo.");
}

TEST_F(UndoJournalTest, AFileChangedSinceIsRefusedAndNothingChanges) {
  UndoJournal journal(study());
  const std::string file = (north() / "_container.json").string();
  SaveOptions options;
  journal.record("Save site-north", {{north(), 0}, {study(), 0}}, [&] {
    save_form(north().string(), Resource::container, {{"name", "site-north"}, {"metadata", {{"depth", 5}}}},
              load_resource(north().string()), options);
  });
  write("study/site-north/_container.json", "{\"name\": \"edited elsewhere\"}");
  const auto edited = disk();
  expect_message<DorvError>([&] { journal.undo(); },
                            "Cannot undo \"Save site-north\": " + file + " was changed since; it is left as it is.");
  EXPECT_EQ(disk(), edited);
  EXPECT_TRUE(journal.can_undo());

  // A made folder removed by hand, and a folder in the way of a redo.
  UndoJournal made(study());
  made.record("Make day-2", {{north(), 0}}, [&] { add_child(north().string(), std::nullopt, {{"name", "day-2"}}); });
  fs::remove_all(north() / "day-2");
  expect_message<DorvError>([&] { made.undo(); },
                            "Cannot undo \"Make day-2\": " + (north() / "day-2").string() + " is no longer there.");
  // A file added by someone else to a folder the change made: putting the
  // folder away would take it along.
  UndoJournal output(study());
  output.record("Make day-3", {{north(), 0}}, [&] { add_child(north().string(), std::nullopt, {{"name", "day-3"}}); });
  write("study/site-north/day-3/result.csv", "x\n");
  expect_message<DorvError>([&] { output.undo(); }, "Cannot undo \"Make day-3\": something in " +
                                                        (north() / "day-3").string() +
                                                        " was changed since; it is left as it is.");
  EXPECT_TRUE(fs::exists(north() / "day-3/result.csv"));
  UndoJournal again(study());
  again.record("Make day-2", {{north(), 0}}, [&] { add_child(north().string(), std::nullopt, {{"name", "day-2"}}); });
  again.undo();
  folder("study/site-north/day-2");
  expect_message<DorvError>([&] { again.redo(); },
                            "Cannot redo \"Make day-2\": " + (north() / "day-2").string() + " is in the way.");
}

TEST_F(UndoJournalTest, ATrashedTreeIsLeftToTheTrash) {
  // The change before it stays within reach.
  UndoJournal journal(study());
  journal.record("Make day-2", {{north(), 0}}, [&] { add_child(north().string(), std::nullopt, {{"name", "day-2"}}); });
  const std::string south = container("study/site-south", {{"name", "site-south"}});
  const auto changes = start_undo_recording({{study(), 0}});
  journal.record("Exclude site-south", {{study(), 0}}, [&] { exclude_tree(south, /*delete_tree=*/true); });
  EXPECT_EQ(journal.undo_label(), "Make day-2");
  const UndoChange seen = changes();
  EXPECT_EQ(seen.removed, std::vector<fs::path>{study() / "site-south"});
  EXPECT_TRUE(seen.made.empty() && seen.renames.empty() && seen.files.empty());
  journal.undo();
  EXPECT_FALSE(fs::exists(north() / "day-2"));
}

TEST_F(UndoJournalTest, TheOldestChangesGoBeyondTheCap) {
  SaveOptions options;
  const auto save = [&](UndoJournal& journal, int depth) {
    journal.record("Save " + std::to_string(depth), {{north(), 0}}, [&] {
      save_form(north().string(), Resource::container, {{"name", "site-north"}, {"metadata", {{"depth", depth}}}},
                load_resource(north().string()), options);
    });
  };
  std::uintmax_t one = 0;
  {
    UndoJournal measure(study());
    save(measure, 10);
    save(measure, 11);
    one = measure.kept_bytes() / 2;
  }
  // Room for two saves and a half.
  UndoJournal journal(study(), one * 5 / 2);
  for (int depth = 12; depth < 17; ++depth) {
    save(journal, depth);
    EXPECT_LE(journal.kept_bytes(), one * 5 / 2);
  }
  journal.undo();
  journal.undo();
  EXPECT_FALSE(journal.can_undo());
  EXPECT_EQ(read_json((north() / "_container.json").string())["metadata"]["depth"], 14);
  // The dropped changes' records are gone from the folder too.
  const auto entry_folders = [&] {
    std::size_t kept = 0;
    for (const auto& session : undo_folders(study())) {
      for (const auto& entry : fs::directory_iterator(session)) kept += entry.is_directory();
    }
    return kept;
  };
  EXPECT_EQ(entry_folders(), 2u);

  // A change larger than the cap is not kept at all.
  UndoJournal tiny(study(), 10);
  save(tiny, 20);
  EXPECT_FALSE(tiny.can_undo());
  EXPECT_EQ(entry_folders(), 2u);  // still the two of `journal` only
}

TEST_F(UndoJournalTest, ALinkUnderTheStateFolderIsRefused) {
  const test::TempFolder outside("dorv_outside_");
  const fs::path elsewhere = outside.path() / "elsewhere";
  fs::create_directory(elsewhere);
  for (const char* link : {".dorv", ".dorv/undo"}) {
    SCOPED_TRACE(link);
    fs::remove_all(study() / ".dorv");
    if (std::string(link) == ".dorv/undo") fs::create_directory(study() / ".dorv");
    fs::create_directory_symlink(elsewhere, study() / link);
    EXPECT_THROW(UndoJournal{study()}, core::DorvError);
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
  // A record file replaced by a link: the undo refuses rather than read through it.
  fs::remove_all(study() / ".dorv");
  UndoJournal journal(study());
  SaveOptions options;
  journal.record("Save", {{north(), 0}}, [&] {
    save_form(north().string(), Resource::container, {{"name", "site-north"}}, load_resource(north().string()),
              options);
  });
  const fs::path before = session_folder(study()) / "1/0.before";
  ASSERT_TRUE(fs::exists(before));
  fs::remove(before);
  outside.write("elsewhere/secret", "{\"name\": \"secret\"}");
  fs::create_symlink(elsewhere / "secret", before);
  EXPECT_THROW(journal.undo(), core::DorvError);
  EXPECT_EQ(read_json((north() / "_container.json").string())["name"], "site-north");
}

TEST_F(UndoJournalTest, AnEarlierSessionIsClearedOnOpen) {
  {
    UndoJournal journal(study());
    journal.record("Make day-2", {{north(), 0}}, [&] {
      add_child(north().string(), std::nullopt, {{"name", "day-2"}});
    });
    journal.undo();  // day-2 is now kept in the journal's folder
  }
  // A folder planted as a link to elsewhere, among what is cleared: the link
  // goes, what it names stays where it is.
  const test::TempFolder outside("dorv_outside_");
  outside.write("documents/thesis.md", "keep");
  fs::create_directories(study() / ".dorv/undo/7");
  fs::create_directory_symlink(outside.path(), study() / ".dorv/undo/7/made-0");
  fs::create_directory_symlink(outside.path(), study() / ".dorv/undo/8");
  UndoJournal journal(study());
  EXPECT_FALSE(journal.can_undo());
  EXPECT_EQ(undo_folders(study()).size(), 1u);  // its own session's only
  // What the user made went to the trash, not away.
  EXPECT_TRUE(fs::exists(root_ / "share/Trash/files/day-2/_container.json"));
  EXPECT_EQ(read((outside.path() / "documents/thesis.md").string()), "keep");
  EXPECT_FALSE(fs::exists(root_ / "share/Trash/files/documents"));
}

TEST_F(UndoJournalTest, DesktopsOnOneProjectKeepTheirOwnRecords) {
  UndoJournal first(study());
  SaveOptions options;
  first.record("Save north", {{north(), 0}}, [&] {
    save_form(north().string(), Resource::container, {{"name", "site-north"}, {"description", "changed"}},
              load_resource(north().string()), options);
  });
  // A session a crashed desktop left: its lock is free.
  fs::create_directories(study() / ".dorv/undo/session-1-dead/3");
  write("study/.dorv/undo/session-1-dead/owner.lock", "");
  write("study/.dorv/undo/session-1-dead/3/0.before", "{}");
  {
    UndoJournal second(study());
    EXPECT_FALSE(fs::exists(study() / ".dorv/undo/session-1-dead"));
    EXPECT_EQ(undo_folders(study()).size(), 2u);
  }
  // The second one closed: its folder is gone, the first's records are whole.
  EXPECT_EQ(undo_folders(study()).size(), 1u);
  ASSERT_TRUE(first.can_undo());
  EXPECT_EQ(first.undo(), "Save north");
  EXPECT_FALSE(read_json((north() / "_container.json").string()).contains("description"));
}

}  // namespace
}  // namespace dorv::controller
