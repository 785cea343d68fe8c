// The project-editing commands: the files they write, the ids they print,
// their refusals, and a project set up from the shell that checks and runs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// Drives the commands that create and change projects through the whole `dorv` program, then reads
// the JSON files they left on disk. The fixture builds a root Container "study" with a child
// "site" by means of the commands themselves, and tests add raw files around them. Refusals are
// checked by status and error text, and several tests compare snapshots to show that nothing was
// written. Most runs happen in this process, while the test of simultaneous edits starts real
// child processes. Several tests end with `dorv check`, so the written files must also be valid to
// the reader.
Json read(const fs::path& file) { return core::read_json_file(file); }

// Every entry below a folder with its content (files) or "/" (folders): a
// refused command must leave it exactly as it was.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  // Keys are paths relative to the folder, so two snapshots can be compared with == and a
  // difference means an entry was added, removed or changed. Times and permissions are not
  // recorded.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = entry.path().lexically_relative(folder).string();
    entries[relative] = entry.is_directory() ? "/" : core::read_file(entry.path());
  }
  return entries;
}

// The project's root is the folder study inside `project`, so project.str() itself is a plain
// folder that is no Container. Tests use it for refusals and for files that must lie outside the
// project.
class EditCommands : public ::testing::Test {
 protected:
  // A root Container "study" made by `dorv new`, with a child "site".
  void SetUp() override {
    const Outcome made = dorv({"new", root(), "--name", "Field study"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(dorv({"container", "add", root(), "site"}).status, 0);
  }
  // Gives the full path of something in study, or of study itself when called without an argument.
  std::string root(const std::string& relative = "") const {
    return relative.empty() ? project.str("study") : project.str("study/" + relative);
  }
  ProjectFolder project;
};

TEST_F(EditCommands, NewMakesAMissingFolderARootContainerWithTheGivenProperties) {
  // Neither deep nor er exists yet, so the command has to make the parent folders as well.
  const std::string folder = project.str("deep/er/study2");
  const Outcome made = dorv({"new", folder, "--name", "  Other study ", "--type", "study", "--tags", "a,b", "--tags",
                             "a", "--meta", "site=north", "--meta", "depth=3", "--meta", "list=[1, 2]"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, folder + "\n");
  const Json content = read(folder + "/_container.json");
  std::vector<std::string> keys;
  for (const auto& [key, value] : content.items()) keys.push_back(key);
  // Compares the order of the keys, not just their presence: items() must return them as they
  // stand in the file, which is not alphabetical.
  EXPECT_EQ(keys, (std::vector<std::string>{"created", "name", "type", "description", "tags", "metadata"}));
  EXPECT_EQ(content["name"], "Other study");  // cleaned as the desktop cleans
  // "a,b" is split at the comma and joined with the second --tags, and the repeated "a" is
  // dropped.
  EXPECT_EQ(content["tags"], Json::array({"a", "b"}));
  // A value that reads as JSON is stored as such: 3 becomes a number and [1, 2] a list, while
  // north stays a text.
  EXPECT_EQ(content["metadata"], Json({{"site", "north"}, {"depth", 3}, {"list", {1, 2}}}));

  const Outcome again = dorv({"new", folder});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "DorvError: " + folder + " is already a Container\n");
}

TEST_F(EditCommands, ContainersAreAddedUnderUniqueFolderNamesAndMadeOnlyOfPlainFolders) {
  const Outcome first = dorv({"container", "add", root("site"), "Day 1", "--meta", "day=1"});
  // The same name a second time is no error. The folder Day_1 is taken, so this one becomes
  // Day_1-1.
  const Outcome second = dorv({"container", "add", root("site"), "Day 1"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, root("site/Day_1") + "\n");
  EXPECT_EQ(second.out, root("site/Day_1-1") + "\n");
  // Only the folder name has its space replaced. The name stored in the file stays as it was
  // typed.
  EXPECT_EQ(read(root("site/Day_1/_container.json"))["name"], "Day 1");
  EXPECT_EQ(read(root("site/Day_1/_container.json"))["metadata"], Json({{"day", 1}}));

  // `make` works on a folder that already exists, whereas `add` creates one, so the folder is
  // prepared here.
  fs::create_directories(root("plain"));
  EXPECT_EQ(dorv({"container", "make", root("plain"), "--type", "site"}).out, root("plain") + "\n");
  EXPECT_EQ(read(root("plain/_container.json"))["type"], "site");

  const struct {
    std::vector<std::string> args;
    std::string report;
  } refusals[] = {
      {{"container", "make", root("site")}, "DorvError: " + root("site") + " is already a Container\n"},
      {{"container", "make", root("missing")}, "DorvError: " + root("missing") + " is not a directory.\n"},
      {{"container", "add", project.str(), "x"}, "DorvError: " + project.str() + " is not a Container.\n"},
  };
  for (const auto& refusal : refusals) {
    const Outcome outcome = dorv(refusal.args);
    EXPECT_EQ(outcome.status, 1) << refusal.args[1];
    EXPECT_EQ(outcome.err, refusal.report);
  }
  // The refused `add` must not leave its new folder behind in the parent that is no Container.
  EXPECT_FALSE(fs::exists(project.str("x")));
}

TEST_F(EditCommands, AssetsRecordTheirDataFileAsAskedAndMoveOrCopyIt) {
  // With neither --move nor --copy the file stays where it is and its path is recorded from the
  // Asset's folder: from study/site2/day two steps up lead to study, hence ../../raw/day.csv. The
  // --move row has to precede the rows that record raw/day.csv in place, because moving a file
  // that another Asset records is refused.
  const struct {
    std::vector<std::string> options;
    std::string recorded;
    bool source_stays;
    bool in_folder;
  } cases[] = {
      {{"--move"}, "day.csv", false, true},           {{"--copy"}, "day.csv", true, true},
      {{}, "../../raw/day.csv", true, false},         {{"--path-type", "root"}, "root:/raw/day.csv", true, false},
      {{"--path-type", "absolute"}, "", true, false},  // the absolute source
  };
  int n = 0;
  for (const auto& c : cases) {
    // Written anew for each case, since the --move case takes the file away.
    const std::string source = project.write("study/raw/day.csv", "t,v\n1,2\n").string();
    // Each case gets a Container of its own, site0 to site4. In a shared one the folder name day
    // would be taken after the first case and the expected paths would no longer hold.
    const std::string site = root("site" + std::to_string(n++));
    ASSERT_EQ(dorv({"container", "add", root(), fs::path(site).filename().string()}).status, 0);
    std::vector<std::string> args = {"asset", "add", site, "--file", source, "--creator", "ana"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome added = dorv(args);
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, site + "/day\n");  // named after the data file
    const Json content = read(site + "/day/_asset.json");
    // A row without a recorded text expects the full source path.
    EXPECT_EQ(content["file"], c.recorded.empty() ? source : c.recorded);
    EXPECT_EQ(content["name"], "day");
    EXPECT_EQ(content["creator"], "ana");
    // No option asks for this value; it is written along with the creator's name.
    EXPECT_EQ(content["creator_type"], "user");
    EXPECT_EQ(fs::exists(source), c.source_stays);
    EXPECT_EQ(fs::exists(site + "/day/day.csv"), c.in_folder);
  }
  // Every recorded form resolves to an existing file: the project checks clean.
  EXPECT_EQ(dorv({"check", "-r", root()}).status, 0);
}

TEST_F(EditCommands, AssetCommandsRefuseWithoutWritingAnything) {
  project.write("study/raw/day.csv", "t\n");
  fs::create_directories(root("plain"));
  // Status 1 goes with a "DorvError: " about the state of the project, status 2 with a wrong
  // command line, whose report opens with the command's name.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string report;  // the start of standard error
  } refusals[] = {
      {{"asset", "add", root("site"), "--file", root("raw/none.csv")},
       1,
       "DorvError: " + root("raw/none.csv") + " is not a file.\n"},
      {{"asset", "add", root("raw"), "--file", root("raw/day.csv")},
       1,
       "DorvError: " + root("raw") + " is not a Container.\n"},
      {{"asset", "make", root("site"), "--file", root("raw/day.csv")},
       1,
       "DorvError: " + root("site") + " is already a Container\n"},
      {{"asset", "add", root("site"), "--file", root("raw/day.csv"), "--move", "--copy"}, 2, "dorv asset add: "},
      {{"asset", "add", root("site")}, 2, "dorv asset add: --file is required"},
  };
  for (const auto& refusal : refusals) {
    const Outcome outcome = dorv(refusal.args);
    EXPECT_EQ(outcome.status, refusal.status) << outcome.err;
    // Only the start is compared, as the usage errors go on after the part given in the table.
    EXPECT_EQ(outcome.err.substr(0, refusal.report.size()), refusal.report);
  }
  EXPECT_FALSE(fs::exists(root("site/day")));
  // One of the refused commands had asked for --move, so the source must still be in its place.
  EXPECT_TRUE(fs::exists(root("raw/day.csv")));

  // The same folder and file are accepted once the request is valid, which shows that the refusals
  // left both usable.
  const Outcome made = dorv({"asset", "make", root("plain"), "--file", root("raw/day.csv"), "--name", "Readings"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(read(root("plain/_asset.json"))["name"], "Readings");
  // `make` turns study/plain itself into the Asset, so one step up is enough, unlike an added
  // Asset, which gets a folder below its Container.
  EXPECT_EQ(read(root("plain/_asset.json"))["file"], "../raw/day.csv");
}

// A file another Asset records is never moved away from it; a copy is made.
TEST_F(EditCommands, AMoveOfAnotherAssetsDataFileIsRefusedNamingThatAsset) {
  const std::string source = project.write("study/raw/day.csv", "t\n").string();
  // Without --move or --copy the Asset records raw/day.csv where it lies, so the file belongs to
  // it while being outside its folder.
  const Outcome first = dorv({"asset", "add", root("site"), "--file", source, "--name", "Readings"});
  ASSERT_EQ(first.status, 0) << first.err;
  const auto before = snapshot(root());
  for (const char* command : {"add", "make"}) {
    SCOPED_TRACE(command);
    // `make` needs an existing folder. It is created before the snapshot of this pass, so it does
    // not count as a change made by the command.
    if (std::string(command) == "make") fs::create_directories(root("plain"));
    const auto at_start = snapshot(root());
    const std::string target = std::string(command) == "add" ? root("site") : root("plain");
    const Outcome moved = dorv({"asset", command, target, "--file", source, "--move"});
    EXPECT_EQ(moved.status, 1);
    // The message gives both the Asset's name and its folder, so the whole text is compared.
    EXPECT_EQ(moved.err, "DorvError: Can not move " + source + ": it is the data file of the Asset \"Readings\" (" +
                             root("site/Readings") + "). Copy it instead, or choose another file.\n");
    EXPECT_EQ(snapshot(root()), at_start);
  }
  // fs::remove deletes a folder only if it is empty and throws otherwise, so this too would notice
  // a file left behind by the refused `make`.
  fs::remove(root("plain"));
  EXPECT_EQ(snapshot(root()), before);

  // A copy leaves the original to the first Asset, so the same source is accepted here.
  const Outcome copied = dorv({"asset", "add", root("site"), "--file", source, "--copy", "--name", "Copy"});
  ASSERT_EQ(copied.status, 0) << copied.err;
  EXPECT_TRUE(fs::exists(root("site/Copy/day.csv")));
  EXPECT_EQ(dorv({"check", "-r", root()}).status, 0);
}

TEST_F(EditCommands, WhatTheLoaderWouldNeverReadIsRefusedBeforeAnythingIsMade) {
  project.write("study/raw/day.csv", "t\n");
  project.write("study/raw/.env", "t\n");
  project.write("study/_notes/n.md", "a note\n");
  // Creates site/_scripts.json, which a row below offers as a data file.
  ASSERT_EQ(dorv({"scripts", "add", root("site"), root("raw/day.csv")}).status, 0);
  ASSERT_EQ(dorv({"asset", "add", root("site"), "--file", root("raw/day.csv"), "--name", "a"}).status, 0);
  // A plain folder within the Asset site/a, the target of the two `make` rows that must be
  // refused.
  fs::create_directories(root("site/a/inside"));
  const std::string reserved = "is reserved for the project's own files.";
  const std::string dotted = "is never loaded as part of the project.";
  const std::string in_asset = ": lies inside the Asset " + root("site/a") + ", and nothing inside an Asset is loaded.";
  const std::string data = ": a project file can not be an Asset's data file.";
  // The same rules have to hold whether the name was given or taken from the data file, as with
  // .env, and whether a project file would be moved, copied or recorded in place.
  const struct {
    std::vector<std::string> args;
    std::string report;  // a part of standard error
  } refusals[] = {
      {{"container", "add", root(), "_asset.json"}, root("_asset.json") + ": the name _asset.json " + reserved},
      {{"container", "add", root(), "_scripts.json"}, reserved},
      {{"container", "add", root(), "_notes"}, reserved},
      {{"container", "add", root(), ".dorv"}, root(".dorv") + ": the name .dorv " + reserved},
      {{"container", "add", root(), ".hidden"}, "a folder whose name begins with '.' (.hidden) " + dotted},
      {{"asset", "add", root("site"), "--file", root("raw/day.csv"), "--name", "_asset.json"}, reserved},
      {{"asset", "add", root("site"), "--file", root("raw/day.csv"), "--name", ".cache"}, dotted},
      {{"asset", "add", root("site"), "--file", root("raw/.env"), "--copy"}, dotted},  // named after the file
      {{"asset", "make", root("site/a/inside"), "--file", root("raw/day.csv")}, root("site/a/inside") + in_asset},
      {{"container", "make", root("site/a/inside")}, root("site/a/inside") + in_asset},
      {{"asset", "add", root(), "--file", root("_container.json"), "--move"}, root("_container.json") + data},
      {{"asset", "add", root(), "--file", root("_container.json"), "--copy"}, data},
      {{"asset", "add", root(), "--file", root("_container.json")}, data},
      {{"asset", "add", root(), "--file", root("site/_scripts.json"), "--copy"}, data},
      {{"asset", "add", root(), "--file", root("site/a/_asset.json"), "--move"}, data},
      {{"asset", "add", root(), "--file", root("_notes/n.md"), "--copy"}, ": a note can not be an Asset's data file."},
  };
  // One snapshot serves all rows because none may change anything. It is compared after each row,
  // so a failure shows under the row that caused it.
  const auto before = snapshot(root());
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.args[0] + " " + refusal.args[1] + " " + refusal.args.back());
    const Outcome outcome = dorv(refusal.args);
    EXPECT_EQ(outcome.status, 1) << outcome.out;
    EXPECT_EQ(outcome.err.rfind("DorvError: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(refusal.report), std::string::npos) << outcome.err;
    EXPECT_EQ(snapshot(root()), before);
  }
  // The project can still be loaded after all the refused commands.
  EXPECT_EQ(dorv({"tree", "-r", root()}).status, 0);
}

// Editors in separate processes at once: every change lands.
TEST_F(EditCommands, ConcurrentScriptEditsAllLand) {
  constexpr int editors = 8;
  // The files must exist beforehand, since adding a script that is not a file is refused.
  for (int i = 0; i < editors; ++i) project.write("study/scripts/s" + std::to_string(i) + ".py", "");
  // In the first round the editors add their entries to a list that does not exist yet. In later
  // rounds the same scripts are already listed, so the count stays at 8 and only the priority
  // changes to the round's number.
  for (int round = 0; round < 3; ++round) {
    const std::string site = root("site");
    std::vector<pid_t> children;
    for (int i = 0; i < editors; ++i) {
      const std::string script = root("scripts/s" + std::to_string(i) + ".py");
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      // The child becomes a separate `dorv` process. If that fails, _exit ends it with 127 at
      // once, without running the destructors or the remaining tests in a copy of the parent.
      if (child == 0) {
        ::execl(DORV_EXE, "dorv", "scripts", "add", site.c_str(), script.c_str(), "--priority",
                std::to_string(round).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      children.push_back(child);
    }
    // All children must have ended before the file is read, or the count could miss an edit still
    // under way.
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const Json scripts = read(root("site/_scripts.json"));
    // If two editors read the same old list, the later write would drop the other's entry and
    // fewer than 8 would remain.
    EXPECT_EQ(scripts.size(), std::size_t(editors)) << scripts.dump();
    for (const auto& entry : scripts) EXPECT_EQ(entry["priority"], round);
  }
  // The lock file stays out of the project's folders.
  EXPECT_TRUE(fs::exists(root(".dorv/edit.lock")));
  EXPECT_EQ(dorv({"check", "-r", root()}).status, 0);
}

TEST_F(EditCommands, ScriptsAreSetAddedAndRemovedInRootForm) {
  project.write("study/scripts/qc.py", "");
  project.write("study/scripts/summary.py", "");
  // The arguments below are relative, so site and scripts/qc.py are found from the root of the
  // project.
  testing::WorkingDirectory cwd(root());
  ASSERT_EQ(dorv({"scripts", "add", "site", "scripts/qc.py", "scripts/summary.py", "--priority", "1"}).status, 0);
  const Json both = Json::parse(R"([
      {"script": "root:/scripts/qc.py", "priority": 1, "autorun": true},
      {"script": "root:/scripts/summary.py", "priority": 1, "autorun": true}])");
  EXPECT_EQ(read(root("site/_scripts.json")), both);  // in the order given

  // A script already listed takes the new priority and autorun.
  ASSERT_EQ(dorv({"scripts", "add", "site", "root:/scripts/qc.py", "--priority", "0", "--no-autorun"}).status, 0);
  const Json scripts = read(root("site/_scripts.json"));
  // Still two entries: the listed script was changed in its place at the front, not appended
  // again.
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], Json::parse(R"({"script": "root:/scripts/qc.py", "priority": 0, "autorun": false})"));

  // The entry is stored as root:/scripts/qc.py but given as scripts/qc.py, so the match goes by
  // the file meant and not by the text.
  ASSERT_EQ(dorv({"scripts", "remove", "site", "scripts/qc.py"}).status, 0);
  EXPECT_EQ(read(root("site/_scripts.json")).size(), 1u);
  // `set` replaces the whole list, so summary.py disappears. Without further options the priority
  // is 0 and autorun is true, and the relative form starts from the folder site.
  ASSERT_EQ(dorv({"scripts", "set", "site", "scripts/qc.py", "--path-type", "relative"}).status, 0);
  EXPECT_EQ(read(root("site/_scripts.json")),
            Json::parse(R"([{"script": "../scripts/qc.py", "priority": 0, "autorun": true}])"));

  // Of the two refused priorities, high is no number at all, while 1e400 is written as one but
  // exceeds the range of a double.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string report;
  } refusals[] = {
      {{"scripts", "add", "site", "scripts/none.py"}, 1, "DorvError: " + root("scripts/none.py") + " is not a file.\n"},
      {{"scripts", "add", "site", "scripts/qc.py", "--priority", "high"},
       2,
       "dorv scripts add: --priority takes a "
       "number, not 'high'\n"},
      {{"scripts", "add", "site", "scripts/qc.py", "--priority", "1e400"},
       2,
       "dorv scripts add: --priority takes a number, not '1e400'\n"},
      {{"scripts", "add", "scripts", "scripts/qc.py"}, 1, "DorvError: " + root("scripts") + " is not a Container.\n"},
      {{"scripts", "add", "site"}, 2, "dorv scripts add: SCRIPT is required"},
      {{"scripts", "site"}, 2, "dorv scripts: "},
  };
  for (const auto& refusal : refusals) {
    const Outcome outcome = dorv(refusal.args);
    EXPECT_EQ(outcome.status, refusal.status) << outcome.err;
    EXPECT_EQ(outcome.err.substr(0, refusal.report.size()), refusal.report);
  }
  // The one entry left by `set` is still alone, so no refused command added to the list.
  EXPECT_EQ(read(root("site/_scripts.json")).size(), 1u);
}

TEST_F(EditCommands, DuplicateCopiesWithoutAssetsAndExcludeTakesTheSubtreeOut) {
  project.write("study/raw/day.csv", "t\n");
  // The child takes the folder name day first, so the Asset named after day.csv has to go to
  // day-1.
  ASSERT_EQ(dorv({"container", "add", root("site"), "day"}).status, 0);
  ASSERT_EQ(dorv({"asset", "add", root("site"), "--file", root("raw/day.csv")}).status, 0);
  const Outcome copy = dorv({"duplicate", root("site")});
  ASSERT_EQ(copy.status, 0) << copy.err;
  EXPECT_EQ(copy.out, root("site_(copy)") + "\n");
  EXPECT_EQ(read(root("site_(copy)/_container.json"))["name"], "site (copy)");
  EXPECT_TRUE(fs::exists(root("site_(copy)/day/_container.json")));
  EXPECT_TRUE(fs::exists(root("site/day-1/_asset.json")));  // the Asset, beside the child "day"
  // The child Container day was copied along with site, but the Asset beside it was not.
  EXPECT_FALSE(fs::exists(root("site_(copy)/day-1")));

  ASSERT_EQ(dorv({"exclude", root("site_(copy)")}).status, 0);
  // Excluding renames the folder and its object file with "-removed" and deletes neither.
  EXPECT_TRUE(fs::exists(root("site_(copy)-removed/_container-removed.json")));
  EXPECT_FALSE(fs::exists(root("site_(copy)")));

  // Another project's Container linked into this one stays where it is.
  ASSERT_EQ(dorv({"new", project.str("other")}).status, 0);
  ASSERT_EQ(dorv({"container", "add", project.str("other"), "theirs"}).status, 0);
  // The link lies in study but leads to a Container of another project, so excluding it must not
  // touch the target.
  fs::create_directory_symlink(project.str("other/theirs"), root("link"));
  const Outcome outside = dorv({"exclude", root("link")});
  EXPECT_EQ(outside.status, 1);
  // Only the beginning is compared, because the message continues after "symbolic link to ".
  EXPECT_EQ(outside.err.rfind("DorvError: " + root("link") + " is a symbolic link to ", 0), 0u) << outside.err;
  EXPECT_TRUE(fs::exists(project.str("other/theirs/_container.json")));

  const Outcome refused = dorv({"exclude", root("raw")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "DorvError: " + root("raw") + " is not a Container.\n");
  EXPECT_EQ(dorv({"duplicate", root("raw")}).err, "DorvError: " + root("raw") + " is not a Container.\n");
}

TEST_F(EditCommands, AProjectSetUpFromTheShellChecksCleanAndRuns) {
  // Each script appends its Container's id to one log.
  const std::string log = project.str("ran.txt");
  // dump() puts the path in quotes and escapes it, which makes it a string literal that Python can
  // read. The file is opened for appending, so each run adds a line and the log keeps their order.
  project.write("study/scripts/note.py",
                "import os\nopen(" + Json(log).dump() + ", 'a').write(os.environ['DORV_CONTAINER_ID'] + '\\n')\n");
  project.write("study/raw/a.csv", "1\n");
  ASSERT_EQ(dorv({"asset", "add", root("site"), "--file", root("raw/a.csv"), "--copy"}).status, 0);
  ASSERT_EQ(dorv({"scripts", "add", root("site"), root("scripts/note.py")}).status, 0);
  // The same script is attached a second time, now to the root, so it runs once for each of the
  // two Containers.
  ASSERT_EQ(dorv({"scripts", "add", root(), root("scripts/note.py"), "--priority", "2"}).status, 0);

  const Outcome checked = dorv({"check", "-r", root()});
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_EQ(checked.out, "No problems found: 2 Containers, 1 Asset, 2 scripts.\n");
  const Outcome ran = dorv({"run", "-r", root()});
  ASSERT_EQ(ran.status, 0) << ran.err;
  // The ids are the full paths of the Containers. The line of site, whose script has the default
  // priority 0, comes before that of the root, whose script has priority 2.
  EXPECT_EQ(core::read_file(log), root("site") + "\n" + root() + "\n");
}

}  // namespace
}  // namespace dorv::cli
