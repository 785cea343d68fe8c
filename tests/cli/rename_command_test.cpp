// `dorv rename`: the folder, the resource's name and every stored path that
// led into it, in each path form; what it prints; its refusals, which change
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "../store/project_fixture.hpp"
#include "core/json.hpp"
#include "dorv_in_process.hpp"

namespace dorv::cli {
namespace {

namespace fs = std::filesystem;
using core::Json;
using store::testing::ProjectFolder;
using testing::dorv;
using testing::Outcome;

Json read(const fs::path& file) { return core::read_json_file(file); }

// Each test builds a small study with make, renames something in it and compares both the printed
// text and the files on disk. expect_sound holds the result against the program's own check
// command, and snapshot proves that a dry run or a refusal left everything alone.
class RenameCommand : public ::testing::Test {
 protected:
  // study/ lists exp-b/clean.py; exp-b/run1 holds data.csv; exp-a/ref is an
  // Asset of `ref_file`.
  void make(const std::string& ref_file) {
    project.container("study", {{"name", "Study"}});
    // A stored path that leads into exp-b from the Container above it, so renaming exp-b has to
    // rewrite this list as well as the Asset in exp-a.
    project.scripts("study", Json::array({{{"script", "exp-b/clean.py"}, {"priority", 1}, {"autorun", true}}}));
    project.container("study/exp-b", {{"name", "exp-b"}});
    project.write("study/exp-b/clean.py", "print('clean')\n");
    project.asset("study/exp-b/run1", {{"name", "Run 1"}, {"file", "data.csv"}});
    project.write("study/exp-b/run1/data.csv", "a,b\n");
    project.container("study/exp-a", {{"name", "exp-a"}});
    // The metadata has nothing to do with the rename; it is there to show that rewriting "file"
    // carries the other fields over unchanged.
    project.asset("study/exp-a/ref", {{"name", "Ref"}, {"file", ref_file}, {"metadata", {{"count", 3}}}});
  }
  // With no argument this is the study's own path without a trailing slash, so it can be joined
  // into the expected output as it is.
  std::string at(const std::string& relative = "") const {
    return relative.empty() ? project.str("study") : project.str("study/" + relative);
  }
  // Maps each path to its bytes, or to "/" for a folder, so comparing two snapshots finds whatever
  // was added, removed, renamed or edited. It walks the whole test folder and not just study/, so
  // something left beside the study would show too.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(project.path())) {
      const std::string relative = entry.path().lexically_relative(project.path()).string();
      if (relative.rfind("study/.dorv", 0) == 0) continue;  // the edit lock
      entries[relative] = entry.is_directory() ? "/" : core::read_file(entry.path());
    }
    return entries;
  }
  void expect_sound() const {
    const Outcome checked = dorv({"check", "-r", at()});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  }
  ProjectFolder project;
};

TEST_F(RenameCommand, RenamesAndRewritesThePathsThatLedIntoTheFolderInEveryForm) {
  struct Case {
    std::string stored;
    std::string updated;
  };
  const std::string root = project.str("study");
  // The same file in the three forms a path may be stored in: relative to the Asset's folder,
  // where ../../ climbs from exp-a/ref to the study, from the project root, and absolute.
  const Case cases[] = {
      {"../../exp-b/run1/data.csv", "../../exp-c/run1/data.csv"},
      {"root:/exp-b/run1/data.csv", "root:/exp-c/run1/data.csv"},
      {root + "/exp-b/run1/data.csv", root + "/exp-c/run1/data.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The round before has renamed exp-b, so each form starts from a study made anew. In the first
    // round there is nothing to remove, which remove_all does not treat as an error.
    fs::remove_all(at());
    make(c.stored);
    expect_sound();
    const std::string lines = "rename " + at("exp-b") + " to " + at("exp-c") + "\n" + "update " +
                              at("_scripts.json") + ": exp-b/clean.py -> exp-c/clean.py\n" + "update " +
                              at("exp-a/ref/_asset.json") + ": " + c.stored + " -> " + c.updated + "\n";
    // Puts the wording of a dry run or a real one into the shared lines. The second "update" has
    // to be looked up from the end: once the first has become "Would update", a search from the
    // start would find that one again.
    auto said = [](std::string text, const std::string& rename, const std::string& update) {
      text.replace(0, 6, rename);
      text.replace(text.find("update"), 6, update);
      text.replace(text.rfind("update"), 6, update);
      return text;
    };

    const auto before = snapshot();
    // The dry run comes first, on the untouched study, and must announce the same changes that the
    // real run then reports.
    const Outcome dry = dorv({"rename", at("exp-b"), "exp-c", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, said(lines, "Would rename", "Would update"));
    EXPECT_EQ(snapshot(), before);

    const Outcome done = dorv({"rename", at("exp-b"), "exp-c"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out, said(lines, "Renamed", "Updated"));
    EXPECT_FALSE(fs::exists(at("exp-b")));
    EXPECT_EQ(read(at("exp-c/_container.json")), Json({{"name", "exp-c"}}));  // named as the desktop names it
    const Json ref = read(at("exp-a/ref/_asset.json"));
    EXPECT_EQ(ref, Json({{"name", "Ref"}, {"file", c.updated}, {"metadata", {{"count", 3}}}}));
    // Checked apart from the comparison above, because JSON numbers compare by value: 3.0 would
    // equal 3 and hide a change of type.
    EXPECT_TRUE(ref["metadata"]["count"].is_number_integer());
    expect_sound();
  }
}

TEST_F(RenameCommand, AnAssetAndTheRootAreRenamedTheSameWay) {
  make("root:/exp-b/run1/data.csv");
  // A second Asset with the same file stored as an absolute path, so that the renames below meet
  // both forms in one project.
  project.asset("study/exp-a/abs", {{"name", "Abs"}, {"file", at("exp-b/run1/data.csv")}});
  // The new name holds a space. The Asset's own "data.csv" stays as it is, since it is relative to
  // the folder being renamed, while the paths from outside change.
  const Outcome asset = dorv({"rename", at("exp-b/run1"), "Run one"});
  ASSERT_EQ(asset.status, 0) << asset.err;
  EXPECT_EQ(read(at("exp-b/Run one/_asset.json")), Json({{"name", "Run one"}, {"file", "data.csv"}}));
  EXPECT_EQ(read(at("exp-a/ref/_asset.json"))["file"], "root:/exp-b/Run one/data.csv");
  EXPECT_EQ(read(at("exp-a/abs/_asset.json"))["file"], at("exp-b/Run one/data.csv"));
  expect_sound();

  // The folder's own name: only the name changes.
  project.container("study/exp-a", {{"name", "Experiment A"}});
  // The target exists, being the folder itself, but this must not be refused as a name already
  // taken. No path changes, so a single line is printed.
  const Outcome same = dorv({"rename", at("exp-a"), "exp-a"});
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "Renamed " + at("exp-a") + " to " + at("exp-a") + "\n");
  EXPECT_EQ(read(at("exp-a/_container.json")), Json({{"name", "exp-a"}}));

  // The root: root-form paths follow it, absolute ones are rewritten.
  const Outcome top = dorv({"rename", at(), "study-2"});
  ASSERT_EQ(top.status, 0) << top.err;
  // Only the absolute path gets an "Updated" line: the root: path and the relative ones still lead
  // to the same files once the whole study has moved. From here on at() names the old folder, so
  // the new one is spelled out.
  EXPECT_EQ(top.out, "Renamed " + at() + " to " + project.str("study-2") + "\nUpdated " +
                         project.str("study-2/exp-a/abs/_asset.json") + ": " + at("exp-b/Run one/data.csv") +
                         " -> " + project.str("study-2/exp-b/Run one/data.csv") + "\n");
  EXPECT_EQ(read(project.str("study-2/exp-a/ref/_asset.json"))["file"], "root:/exp-b/Run one/data.csv");
  EXPECT_EQ(read(project.str("study-2/_container.json"))["name"], "study-2");
}

TEST_F(RenameCommand, RefusesNamingThePathAndChangesNothing) {
  make("root:/exp-b/run1/data.csv");
  project.container("study/taken", {{"name", "taken"}});
  // A folder with neither a Container nor an Asset file, for the cases in which the path itself
  // can not be renamed.
  project.write("study/plain/notes.txt", "x");
  const auto before = snapshot();
  struct Case {
    std::string path;
    std::string name;
    std::string err;
  };
  // The first four names are refused for themselves, the fifth because the target exists, and the
  // last three because the path is no Container or Asset. The whole message is compared, including
  // the path it names.
  const Case cases[] = {
      {at("exp-b"), "a/b", "DorvError: " + at("a/b") + ": a folder name can not hold '/'.\n"},
      {at("exp-b"), "..", "DorvError: " + at("..") + ": \"..\" is no folder name.\n"},
      {at("exp-b"), ".exp",
       "DorvError: " + at(".exp") + ": a folder whose name begins with '.' (.exp) is never loaded as part of the "
                                    "project.\n"},
      {at("exp-b"), "_scripts.json",
       "DorvError: " + at("_scripts.json") + ": the name _scripts.json is reserved for the project's own files.\n"},
      {at("exp-b"), "taken", "DorvError: Can not rename " + at("exp-b") + " to taken: " + at("taken") +
                                 " already exists.\n"},
      {at("plain"), "other", "DorvError: " + at("plain") + " is not a Container or an Asset.\n"},
      {at("plain/notes.txt"), "other", "DorvError: " + at("plain/notes.txt") + " is not a Container or an Asset.\n"},
      {at("missing"), "other", "DorvError: " + at("missing") + " is not a Container or an Asset.\n"},
  };
  for (const Case& c : cases) {
    // A dry run must refuse with the same message and status as a real one, and not announce a
    // rename that could not happen.
    for (const bool dry_run : {false, true}) {
      std::vector<std::string> args{"rename", c.path, c.name};
      if (dry_run) args.push_back("--dry-run");
      const Outcome refused = dorv(args);
      EXPECT_EQ(refused.status, 1) << c.name;
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err, c.err);
    }
  }
  // One comparison covers all 16 refused calls, 8 cases each run both ways.
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace dorv::cli
