// `dorv check`: one line per problem naming its path, status 1 when there is
// any; a clean project says so with status 0. `--dry-run` marks scripts that
// do not exist.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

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

// Checks a small project on disk with the whole `dorv` program run in this process, comparing its
// exit status and captured text. SetUp writes a project without problems into `project`, and
// check() runs `dorv check` on it with any extra arguments. A test then damages that project or
// passes further options, so what is reported comes from that one change. The table test empties
// the folder and calls SetUp itself before each case, so SetUp has to work repeatedly on an
// emptied folder.
class CheckCommand : public ::testing::Test {
 protected:
  // A clean project: root with a script, a site with an Asset and a note.
  void SetUp() override {
    project.container("", {{"name", "Study"}});
    project.write("scripts/s.py", "");
    project.scripts("", Json::array({{{"script", "root:/scripts/s.py"}, {"priority", 1}}}));
    project.container("site", {{"tags", {"a"}}});
    // This path starts from the folder site, so it names the same scripts/s.py as the root's
    // "root:/" entry. The project therefore has one script file but two script entries.
    project.scripts("site", Json::array({{{"script", "../scripts/s.py"}}}));
    project.asset("site/day", {{"file", "day.csv"}});
    project.write("site/day/day.csv", "1\n");
    project.write("site/_notes/n.md", "fine\n");
  }
  Outcome check(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"check", "-r", project.str()};
    args.insert(args.end(), extra.begin(), extra.end());
    return dorv(args);
  }
  ProjectFolder project;
};

TEST_F(CheckCommand, CleanProjectPassesWithCounts) {
  const Outcome outcome = check();
  EXPECT_EQ(outcome.status, 0);
  // The count of 2 scripts is one entry at the root plus one at site, although both name s.py. The
  // note is read without being counted.
  EXPECT_EQ(outcome.out, "No problems found: 2 Containers, 1 Asset, 2 scripts.\n");
  EXPECT_EQ(outcome.err, "");
}

TEST_F(CheckCommand, EachProblemIsOneLineNamingItsPath) {
  const struct {
    const char* what;
    std::function<void(const ProjectFolder&)> breaks;
    std::string path;     // relative to the project
    std::string message;  // a part of the line after the path
  } cases[] = {
      {"both object files",
       [](const ProjectFolder& p) {
         // Both calls write into the one folder, each its own object file, so the two lie side by
         // side.
         p.container("site/both");
         p.asset("site/both");
       },
       "site/both", "holds both _container.json and _asset.json"},
      {"object file not JSON", [](const ProjectFolder& p) { p.write("site/_container.json", "{\"name\": "); },
       "site/_container.json", " of "},
      {"object file not a map", [](const ProjectFolder& p) { p.write("site/day/_asset.json", "[1]"); },
       "site/day/_asset.json", "must hold a JSON map"},
      {"tags not a list",
       [](const ProjectFolder& p) {
         p.container("site", {{"tags", "a"}});
       },
       "site/_container.json", "'tags' must be a list of texts, not a text"},
      {"metadata not a map",
       [](const ProjectFolder& p) {
         // The braces around 1 make a JSON list, [1], which the message then names as the wrong
         // kind.
         p.container("site", {{"metadata", {1}}});
       },
       "site/_container.json", "'metadata' must be a map, not a list"},
      {"priority not a number",
       [](const ProjectFolder& p) {
         // Entries are numbered from 1 in the message, so the only entry of this list is entry 1.
         p.scripts("site", Json::array({{{"script", "../scripts/s.py"}, {"priority", "high"}}}));
       },
       "site/_scripts.json", "entry 1: 'priority' must be a number, not a text"},
      {"scripts file not JSON", [](const ProjectFolder& p) { p.write("site/_scripts.json", "[{"); },
       "site/_scripts.json", ""},
      {"script missing",
       [](const ProjectFolder& p) {
         // The line is headed by the _scripts.json that holds the entry, not by the missing
         // script, which appears in the message.
         p.scripts("site", Json::array({{{"script", "root:/scripts/gone.py"}}}));
       },
       "site/_scripts.json", "scripts/gone.py does not exist"},
      {"data file missing", [](const ProjectFolder& p) { fs::remove(p.path() / "site/day/day.csv"); },
       "site/day/_asset.json", "data file "},
      {"data file a dangling link",
       [](const ProjectFolder& p) {
         // create_symlink fails on an existing path, so the real file goes first. Nothing creates
         // gone.csv, and the message names the link and not its target.
         fs::remove(p.path() / "site/day/day.csv");
         fs::create_symlink(p.path() / "gone.csv", p.path() / "site/day/day.csv");
       },
       "site/day/_asset.json", "/site/day/day.csv does not exist"},
      {"data file below the Asset's folder missing",
       [](const ProjectFolder& p) {
         // The second file makes the folder sub exist, so only the recorded file is missing. The
         // day.csv from SetUp still lies one level up and must not be taken for it.
         p.write("site/day/sub/other.csv", "x");
         p.asset("site/day", {{"file", "sub/day.csv"}});
       },
       "site/day/_asset.json", "/site/day/sub/day.csv does not exist"},
      {"data file a FIFO",
       [](const ProjectFolder& p) {
         fs::remove(p.path() / "site/day/day.csv");
         // A FIFO exists, so a test for existence alone would let it pass. ASSERT_EQ needs a
         // function returning void, which this lambda is, and on failure it leaves only the
         // lambda.
         ASSERT_EQ(::mkfifo((p.path() / "site/day/day.csv").c_str(), 0600), 0);
       },
       "site/day/_asset.json", "is a FIFO (named pipe), not a regular file"},
      {"asset without file",
       [](const ProjectFolder& p) {
         p.asset("site/day", {{"file", ""}});
       },
       "site/day/_asset.json", "names no data file"},
      {"note not text", [](const ProjectFolder& p) { p.write("site/_notes/bad.md", "caf\xe9\n"); },
       "site/_notes/bad.md", "note is not text"},
      {"note too large",
       [](const ProjectFolder& p) {
         // resize_file works on an existing file, so an empty one is written first. One byte over
         // the limit is the smallest size that is too large.
         p.write("site/_notes/huge.txt", "");
         fs::resize_file(p.path() / "site/_notes/huge.txt", core::max_project_file_size + 1);  // sparse
       },
       "site/_notes/huge.txt", "note is larger than 64 MiB; scripts read it as null"},
      {"link cycle", [](const ProjectFolder& p) { fs::create_directory_symlink(p.path(), p.path() / "site/loop"); },
       "site/loop", "symbolic link cycle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the contents but keeps the project folder. remove_all deletes a symbolic link itself
    // without following it, so links made by a case do no harm here.
    for (const auto& entry : fs::directory_iterator(project.path())) fs::remove_all(entry.path());
    SetUp();
    c.breaks(project);
    const Outcome outcome = check();
    EXPECT_EQ(outcome.status, 1);
    const std::string prefix = project.str(c.path) + ": ";
    // With start position 0, rfind can match only at the very beginning, so the first line of
    // output must open with the path.
    EXPECT_EQ(outcome.out.rfind(prefix, 0), 0u) << outcome.out;
    const std::string line = outcome.out.substr(0, outcome.out.find('\n'));
    // The search starts behind the prefix, so words that happen to occur in the path can not
    // satisfy it.
    EXPECT_NE(line.find(c.message, prefix.size()), std::string::npos) << line;
    // The leading newline makes the count a whole line, so "11 problem found." would not match. It
    // also proves that one fault causes no further reports.
    EXPECT_NE(outcome.out.find("\n1 problem found.\n"), std::string::npos) << outcome.out;
  }
}

// Names from the project reach the terminal with their control characters escaped.
TEST_F(CheckCommand, ControlCharactersInNamesAreShownEscaped) {
  const std::string name = "day\x1b]0;title\x07\x1b[2J\xc2\x9b";
  project.asset("site/" + name, {{"file", ""}});
  const Outcome outcome = check();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out.find('\x1b'), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("site/day\\x1b]0;title\\x07\\x1b[2J\\u009b/_asset.json: names no data file"),
            std::string::npos)
      << outcome.out;

  const Outcome tree = dorv({"tree", "-r", project.str()});
  EXPECT_EQ(tree.out.find('\x1b'), std::string::npos) << tree.out;
  // The type carries a control sequence too, so `tree` has to escape both the name and the type.
  // The Asset's file is removed next because a folder holding both object files is a problem of
  // its own.
  project.container("site/" + name, {{"type", "\x1b[2J"}});
  fs::remove(project.path() / ("site/" + name) / "_asset.json");
  project.scripts("site/" + name, Json::array({{{"script", "root:/scripts/s.py"}}}));
  const Outcome escaped = dorv({"tree", "-r", project.str()});
  EXPECT_NE(escaped.out.find("    " + std::string("day\\x1b]0;title\\x07\\x1b[2J\\u009b  \\x1b[2J  (0 assets")),
            std::string::npos)
      << escaped.out;
  const Outcome status = dorv({"status", "-r", project.str()});
  EXPECT_EQ(status.out.find('\x1b'), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("site/day\\x1b]0;title"), std::string::npos) << status.out;
}

TEST_F(CheckCommand, ScriptsOptionEntriesMustNameScriptsOfTheProject) {
  // The option takes a bare path or, in the next line, a JSON list. Neither test changes the
  // working directory, so scripts/s.py is found from the project's root.
  EXPECT_EQ(check({"--scripts", "scripts/s.py"}).status, 0);
  EXPECT_EQ(check({"--scripts", R"(["root:/scripts/s.py"])"}).status, 0);
  const Outcome outcome = check({"--scripts", R"(["root:/scripts/s.py", "scripts/t.py"])"});
  EXPECT_EQ(outcome.status, 1);
  // The whole output is compared, so the valid first entry must cause no line. The unknown one is
  // shown as a full path below the project.
  EXPECT_EQ(outcome.out,
            project.str("scripts/t.py") + ": given in --scripts, matches no script of the project\n1 problem found.\n");
}

TEST_F(CheckCommand, RootThatIsNoContainerIsAProblem) {
  // The Container at site is still intact, yet the exact output below allows only the one line
  // about the root.
  fs::remove(project.path() / "_container.json");
  const Outcome outcome = check();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, project.str() + ": is not a Container (no _container.json)\n1 problem found.\n");
}

TEST_F(CheckCommand, DryRunMarksScriptsThatDoNotExist) {
  // Replaces only the site's list. The root still lists s.py, so one run shows both a missing and
  // an existing script.
  project.scripts("site", Json::array({{{"script", "../scripts/gone.py"}}}));
  const Outcome outcome = dorv({"run", "--dry-run", "-r", project.str()});
  // A missing script is marked in the listing but does not make the dry run fail.
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("    " + project.str("scripts/gone.py") + "  (does not exist)\n"), std::string::npos)
      << outcome.out;
  // The newline directly after the path shows that an existing script carries no mark.
  EXPECT_NE(outcome.out.find("    " + project.str("scripts/s.py") + "\n"), std::string::npos) << outcome.out;
}

}  // namespace
}  // namespace dorv::cli
