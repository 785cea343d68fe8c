// How each result of the field study was made: the records a run keeps per
// script-made Asset, what `dorv why` says of them as the data and scripts
// change, and the RO-Crate `dorv export` writes, checked offline against the
// rules of RO-Crate 1.1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../analysis/run_project.hpp"
#include "analysis/file_snapshot.hpp"
#include "analysis/provenance.hpp"
#include "core/json.hpp"
#include "core/version.hpp"

namespace dorv::cli {
namespace {

namespace fs = std::filesystem;
using analysis::testing::ChildRun;
using core::Json;
using store::testing::ProjectFolder;

// With days 1 to 4, these three names give 12 day Containers, such as north/day-1 and ridge/day-4.
// The order here matters to no check; the tree test spells out its own.
const std::vector<std::string> sites = {"north", "river", "ridge"};

// Runs the built program as child processes on a project in the test's own folder, then compares
// what it prints with the records read straight from disk. Most tests start with make_study, which
// fills study/ and ends with a run that records; the others build a small project p beside it.
// Steps within a test build on each other: a file is edited, the verdict checked, and run_changed
// called to bring the records up to date again.
class Provenance : public ::testing::Test {
 public:
  // Children inherit this environment, so it has to be set before the first one starts. The tested
  // executable's folder comes first in PATH, so a script that calls the program by name gets this
  // build and not an installed one; the staged Python package goes first in PYTHONPATH for the
  // same reason.
  void SetUp() override {
    const char* path = std::getenv("PATH");
    setenv("PATH", (fs::path(DORV_EXE).parent_path().string() + ":" + (path ? path : "")).c_str(), 1);
    const char* python_path = std::getenv("PYTHONPATH");
    // The colon is added only when an inherited value follows, so an unset variable leaves no
    // empty entry in the search path.
    setenv("PYTHONPATH",
           (std::string(DORV_PYTHON_STAGING) + (python_path ? ":" + std::string(python_path) : "")).c_str(), 1);
    // This folder is handed to every ChildRun. It lies beside study/, not in it, so nothing put
    // there becomes part of the project under test.
    fs::create_directories(folder.path() / "out");
  }

  struct Outcome {
    int status;
    std::string out;
    std::string err;
  };
  // Runs args with `where` as the working directory and returns once the child has ended, so the
  // relative paths in the tests are taken from the project they are about.
  Outcome program(const std::vector<std::string>& args, const fs::path& where) const {
    // With sh -c, the first word after the command text becomes $0 and the rest become $@, so
    // `where` is the folder to enter and args the command to run. Passing them as words keeps
    // spaces and quotes in paths intact. The exec puts the program in the shell's place, so the
    // status waited for is the program's own; if cd fails, the program is not started and the
    // status is not 0.
    std::vector<std::string> argv = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", where.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildRun child(argv, folder.path() / "out");
    const int status = child.wait();
    return {status, child.out(), child.err()};
  }
  // The list is taken by value, so putting the executable in front leaves the caller's list as it
  // was.
  Outcome dorv(std::vector<std::string> args, const fs::path& where) const {
    args.insert(args.begin(), DORV_EXE);
    return program(args, where);
  }
  // The last line `dorv why` prints: whether the Asset is current.
  std::string verdict(const std::string& asset) const {
    const Outcome why = dorv({"why", asset}, study);
    EXPECT_EQ(why.status, 0) << why.err;
    std::string out = why.out;
    // Without this, rfind would find the final newline and the result would be empty. With it,
    // text ending in a line "current" gives "current"; for a single line rfind finds nothing, and
    // npos + 1 wraps to 0, which keeps the whole text.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out.substr(out.rfind('\n') + 1);
  }
  void run_changed() const {
    const Outcome run = dorv({"run", "--changed"}, study);
    // A failed ASSERT in a helper leaves only the helper: the test that called it is marked as
    // failed but still goes on.
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // Reads the record from disk without the program's help. A missing record fails the test here,
  // and an empty object stands in for it so that the optional is not dereferenced while empty.
  Json record(const std::string& asset) const {
    const auto found = analysis::read_provenance(study.string(), asset);
    EXPECT_TRUE(found) << asset;
    return found.value_or(Json::object());
  }

  // The field study as its set-up script makes it (ending with a plain run).
  void make_study() {
    const Outcome setup =
        program({std::string(DORV_SOURCE_DIR) + "/examples/field-study/setup.sh", study.string()}, folder.path());
    ASSERT_EQ(setup.status, 0) << setup.err;
  }

  // Must stay above `study`: members are initialised in the order they are declared, and study's
  // initialiser calls folder.path().
  ProjectFolder folder;
  fs::path study = folder.path() / "study";
};

// Used for the failure message alone, to show which paths a record does hold when the expected one
// is not among them.
std::vector<std::string> input_paths(const Json& record) {
  std::vector<std::string> paths;
  for (const auto& input : record["inputs"]) paths.push_back(input["path"].get<std::string>());
  return paths;
}

// Returns a pointer into `record`, or nullptr when no input has that path. The record has to
// outlive the pointer, so a caller that reads the entry keeps the record in a variable; calls on a
// temporary only compare the result with nullptr.
const Json* input(const Json& record, const std::string& path) {
  for (const auto& entry : record["inputs"]) {
    if (entry["path"] == path) return &entry;
  }
  return nullptr;
}

TEST_F(Provenance, EachSummaryNamesItsScriptItsHashAndWhatItWasMadeFrom) {
  make_study();
  // Hashed from the script on disk, so the value the records are held against does not come from
  // the records.
  const std::string script_hash = analysis::content_hash((study / "scripts/summarise_day.py").string());
  std::string run_id;
  for (const auto& site : sites) {
    for (int day = 1; day <= 4; ++day) {
      const std::string container = site + "/day-" + std::to_string(day);
      SCOPED_TRACE(container);
      const Json made = record(container + "/summary");
      EXPECT_EQ(made["container"], container);
      EXPECT_EQ(made["script"]["path"], "scripts/summarise_day.py");
      EXPECT_EQ(made["script"]["hash"], script_hash);
      EXPECT_EQ(made["file"], container + "/summary/summary.json");
      EXPECT_EQ(made["exit_status"], 0);
      EXPECT_EQ(made["dorv"], std::string(core::version));
      EXPECT_TRUE(made["python"]["version"].is_string() && !made["python"]["version"].get<std::string>().empty());
      // The first record read supplies the id, and the 11 after it must carry the same one.
      if (run_id.empty()) run_id = made["run"]["id"].get<std::string>();
      EXPECT_EQ(made["run"]["id"], run_id) << "one run made them all";
      // The day's files when the script started, the CSV in the Readings Asset;
      // its own output of an earlier run is none of them.
      const std::string csv = container + "/Readings/day-" + std::to_string(day) + ".csv";
      const Json* read = input(made, csv);
      ASSERT_NE(read, nullptr) << ::testing::PrintToString(input_paths(made));
      EXPECT_EQ((*read)["asset"], container + "/Readings");
      EXPECT_EQ((*read)["container"], container);
      EXPECT_EQ(input(made, container + "/summary/summary.json"), nullptr);
    }
  }
  // A site's summary was made from the Assets of its child Containers, named as such.
  const Json site = record("north/summary");
  // The input belongs to the day's Container although it was read for the site, so its asset and
  // container must both name north/day-3 and not north.
  const Json* day_summary = input(site, "north/day-3/summary/summary.json");
  ASSERT_NE(day_summary, nullptr);
  EXPECT_EQ((*day_summary)["asset"], "north/day-3/summary");
  EXPECT_EQ((*day_summary)["container"], "north/day-3");
  // The report, made after the comparison in the same Container, read it; the
  // comparison, made first, did not read the report of the run before.
  EXPECT_NE(input(record("report"), "comparison/comparison.json"), nullptr);
  EXPECT_EQ(input(record("comparison"), "report/report.md"), nullptr);
  // No Asset a person made has a record.
  EXPECT_FALSE(analysis::read_provenance(study.string(), "north/day-1/Readings"));

  // Asks by the data file, not the Asset folder; the first line of the answer must still name the
  // Asset.
  const Outcome why = dorv({"why", "north/day-2/summary/summary.json"}, study);
  ASSERT_EQ(why.status, 0) << why.err;
  EXPECT_EQ(why.out.substr(0, why.out.find('\n')), "north/day-2/summary");
  EXPECT_NE(why.out.find("made by scripts/summarise_day.py (hash " + script_hash + ", unchanged since)\n"),
            std::string::npos)
      << why.out;
  // One path is named and 3 more are counted, while the tooltip line below and the crate's action
  // for this Asset speak of the CSV alone.
  EXPECT_NE(why.out.find("from north/day-2/Readings/day-2.csv and 3 more files\n"), std::string::npos) << why.out;
  EXPECT_NE(why.out.find("run " + run_id.substr(0, 8)), std::string::npos) << why.out;
  // Searching from size() - 2 steps over the final newline, so the one found ends the line before.
  // For "a", newline, "current", newline, which is 10 characters, the search starts at index 8,
  // finds index 1, and the text from 2 on is the last line with its newline.
  EXPECT_EQ(why.out.substr(why.out.rfind('\n', why.out.size() - 2) + 1), "current\n");
  // The line a tooltip shows.
  const std::string day = why.out.substr(why.out.find("\nrun ") + 5, 10);
  const std::string line = *analysis::asset_provenance_line((study / "north/day-2/summary").string());
  EXPECT_TRUE(
      std::regex_match(line, std::regex(R"(Made by summarise_day\.py on \d{1,2} \w+ \d{4} from 1 file; current)")))
      << line;
  // Only the year is compared, being the first four of the ten characters taken after "run "; the
  // tooltip writes day and month in another form.
  EXPECT_NE(line.find(" " + day.substr(0, 4) + " from"), std::string::npos) << line;
  EXPECT_FALSE(analysis::asset_provenance_line((study / "north/day-2/Readings").string()));
  const Outcome raw = dorv({"why", "north/day-2/Readings"}, study);
  // Having no record is an answer and not an error, so the status is 0.
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.out, "north/day-2/Readings: no script made it in a recording run (it has no provenance record).\n");
}

// Follows one study through a chain of edits, each verdict depending on the steps before it. The
// two calls of run_changed mark where the records catch up, so a check moved across one of them
// would expect the wrong verdict.
TEST_F(Provenance, WhySaysWhatChangedUntilTheNextChangedRun) {
  make_study();
  const fs::path csv = study / "north/day-2/Readings/day-2.csv";
  std::ofstream(csv, std::ios::app) << "2026-06-02T23:00,15.10,60.0\n";
  EXPECT_EQ(verdict("north/day-2/summary"), "out of date: input changed: north/day-2/Readings/day-2.csv");
  // Everything above it read that file too.
  EXPECT_EQ(verdict("north/summary"), "out of date: input changed: north/day-2/Readings/day-2.csv");
  // A sibling day never read the edited file, so the change must not spread to it.
  EXPECT_EQ(verdict("north/day-1/summary"), "current");
  const Outcome shown = dorv({"why", "--json", "north/day-2/summary"}, study);
  ASSERT_EQ(shown.status, 0) << shown.err;
  const Json status = Json::parse(shown.out)["status"];
  EXPECT_EQ(status["current"], false);
  // The whole array is compared, so a further path reported as changed would fail as well.
  EXPECT_EQ(status["changed_inputs"], Json::array({"north/day-2/Readings/day-2.csv"}));
  EXPECT_EQ(status["script_changed"], false);

  run_changed();
  // These four form the chain above the edited CSV: the site reads the day's summary, the
  // comparison the site's, and the report the comparison. One changed run has to bring all of them
  // up to date.
  for (const char* asset : {"north/day-2/summary", "north/summary", "comparison", "report"}) {
    EXPECT_EQ(verdict(asset), "current") << asset;
  }

  // A copy of the bytes with a new stamp is no change; a script edited is.
  const std::string text = dorv::test::read_text(csv);
  fs::remove(csv);
  std::ofstream(csv) << text;
  EXPECT_EQ(verdict("north/day-2/summary"), "current");
  // A Python comment changes the script's bytes but not what it does, and that is enough to make
  // its Assets out of date.
  std::ofstream(study / "scripts/summarise_day.py", std::ios::app) << "# tidied\n";
  // This day's data was never edited, so the script is the only reason the verdict can give.
  EXPECT_EQ(verdict("river/day-3/summary"), "out of date: script changed");
  const Outcome why = dorv({"why", "river/day-3/summary"}, study);
  EXPECT_NE(why.out.find(", changed since)\n"), std::string::npos) << why.out;
  run_changed();
  EXPECT_EQ(verdict("river/day-3/summary"), "current");

  // A missing input has its own wording, "input removed", apart from "input changed".
  fs::remove(study / "north/day-4/Readings/day-4.csv");
  EXPECT_EQ(verdict("north/day-4/summary"), "out of date: input removed: north/day-4/Readings/day-4.csv");
}

TEST_F(Provenance, TreeWalksBackFromTheComparisonToTheRawFiles) {
  make_study();
  const Outcome tree = dorv({"why", "--tree", "comparison"}, study);
  ASSERT_EQ(tree.status, 0) << tree.err;
  std::istringstream lines(tree.out);
  std::vector<std::string> shown;
  for (std::string line; std::getline(lines, line);) shown.push_back(line);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], "comparison: made by scripts/compare_sites.py, current");
  // Each site from its four days, each day from its raw Readings: nothing skipped, nothing twice.
  std::vector<std::string> expected = {"comparison: made by scripts/compare_sites.py, current"};
  // The printed order is alphabetical, with ridge before river, unlike the list at the top of the
  // file. The expected text has 1 + 3 * (1 + 4 * 2) = 28 lines, indented two spaces deeper at each
  // step back towards the raw data.
  for (const std::string site : {"north", "ridge", "river"}) {
    expected.push_back("  " + site + "/summary: made by scripts/summarise_site.py, current");
    for (int day = 1; day <= 4; ++day) {
      const std::string container = site + "/day-" + std::to_string(day);
      expected.push_back("    " + container + "/summary: made by scripts/summarise_day.py, current");
      expected.push_back("      " + container + "/Readings (" + container + "/Readings/day-" + std::to_string(day) +
                         ".csv): no script made it");
    }
  }
  // Comparing the whole list checks order, indentation and count together, so an extra or repeated
  // line fails just as a missing one does.
  EXPECT_EQ(shown, expected);

  const Outcome json = dorv({"why", "--tree", "--json", "comparison"}, study);
  ASSERT_EQ(json.status, 0) << json.err;
  const Json root = Json::parse(json.out);
  std::set<std::string> raw;
  // Held in a std::function because the lambda calls itself by name. It collects the Assets whose
  // record is null, which are the raw ones at the ends of the tree.
  std::function<void(const Json&)> leaves = [&](const Json& node) {
    if (node["record"].is_null()) {
      raw.insert(node["asset"].get<std::string>());
      EXPECT_EQ(node["files"].size(), 1u) << node.dump();
    }
    // A node without "inputs" yields an empty array, which ends the recursion there.
    for (const auto& child : node.value("inputs", Json::array())) leaves(child);
  };
  leaves(root);
  // 3 sites with 4 days each. As a set holds each name once, 12 means twelve different Readings
  // Assets were reached.
  EXPECT_EQ(raw.size(), 12u);
  EXPECT_TRUE(raw.count("ridge/day-4/Readings"));
}

TEST_F(Provenance, RecordsOfAssetsThatAreGoneArePrunedByTheNextRecordingRun) {
  make_study();
  const fs::path records = study / ".dorv/provenance";
  // The name of a record's file is computed from the Asset's path, so it can still be found once
  // the Asset itself is gone.
  const fs::path gone = records / analysis::provenance_file_name("river/day-4/summary");
  ASSERT_TRUE(fs::exists(gone));
  fs::remove_all(study / "river/day-4");
  // Only a recording run prunes.
  EXPECT_EQ(dorv({"run", "--no-record"}, study).status, 0);
  EXPECT_TRUE(fs::exists(gone));
  run_changed();
  EXPECT_FALSE(fs::exists(gone));
  // The record of a day that still exists must survive, which shows that pruning goes by the
  // single Asset and not by the whole site.
  EXPECT_TRUE(fs::exists(records / analysis::provenance_file_name("river/day-3/summary")));
  std::size_t kept = 0;
  // Adds 1 for each regular file, so the notes folder in the same place is not counted. Of the 17
  // records a full study has, removing river/day-4 leaves 11 + 3 + 1 + 1 = 16.
  for (const auto& entry : fs::directory_iterator(records)) kept += entry.is_regular_file();
  EXPECT_EQ(kept, 16u) << "11 days, 3 sites, the comparison and the report";
  EXPECT_TRUE(fs::is_empty(records / "notes")) << "every script's note was taken up";
}

// A project of its own: a script importing a package with a version, run plain and warm.
TEST_F(Provenance, RecordsTheInterpreterAndTheVersionedPackagesAScriptImported) {
  // Lies outside the project p, so the packages are found through PYTHONPATH and are not project
  // files.
  const fs::path site = folder.path() / "site";
  // The two packages cover the two sources of a version: fakepkg has a metadata folder but no
  // __version__, and unlisted has a __version__ but no metadata folder.
  folder.write("site/fakepkg/__init__.py", "");
  folder.write("site/fakepkg-1.2.3.dist-info/METADATA", "Metadata-Version: 2.1\nName: fakepkg\nVersion: 1.2.3\n");
  folder.write("site/unlisted/__init__.py", "__version__ = '0.9'\n");
  const fs::path project = folder.path() / "p";
  folder.container("p", Json{{"name", "p"}});
  folder.write("p/make.py",
               "import fakepkg, json, dorv\n"
               "import unlisted  # after dorv, which looked at what was there before\n"
               "project = dorv.DorvProject()\n"
               "open(project.add_asset({'name': 'out', 'file': 'out.txt'}), 'w').write('x')\n");
  folder.scripts("p", Json::array({Json{{"script", "make.py"}}}));
  // The state folder is there before the runs in the loop; the project without one is tried at the
  // end of the test.
  fs::create_directories(project / ".dorv");
  // The packages go in front of the staged module's folder. getenv can not return null here,
  // because SetUp has set the variable.
  setenv("PYTHONPATH", (site.string() + ":" + std::getenv("PYTHONPATH")).c_str(), 1);
  // Each back-end, and scripts forked from a warm interpreter, one that had
  // imported the packages already (looked at once, before it forks) among them.
  const std::vector<std::vector<std::string>> runs = {{DORV_EXE, "run"},
                                                      {DORV_EXE, "run", "--warm"},
                                                      {DORV_EXE, "run", "--warm", "--preload", "fakepkg,unlisted"},
                                                      {DORV_RUN_FIXTURE, "async", "run"}};
  for (const auto& run : runs) {
    // Gives each command a label of its own: "run run", "run --warm", "run fakepkg,unlisted
    // --warm" and "async run". Only the preload command has more than three words, so only its
    // label gets the third part.
    SCOPED_TRACE(run[1] + " " + run.back() + (run.size() > 3 ? " " + run[2] : ""));
    // Without this, a run that recorded nothing would pass on the record left by the one before
    // it.
    fs::remove_all(project / ".dorv/provenance");
    const Outcome outcome = program(run, project);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto made = analysis::read_provenance(project.string(), "out");
    ASSERT_TRUE(made);
    // Beside what the interpreter's own start-up imports: by its distribution, else its __version__.
    EXPECT_EQ((*made)["modules"].value("fakepkg", ""), "1.2.3") << made->dump();
    EXPECT_EQ((*made)["modules"].value("unlisted", ""), "0.9") << made->dump();
    // make.py imports both of these as well, yet neither may be listed among the versioned
    // packages.
    EXPECT_FALSE((*made)["modules"].contains("dorv") || (*made)["modules"].contains("json"));
    EXPECT_EQ((*made)["script"]["path"], "make.py");
    EXPECT_TRUE(fs::path((*made)["python"]["executable"].get<std::string>()).is_absolute());
  }
  // A run that records nothing keeps no records; the first recording run of a
  // project that has no state folder yet makes it and keeps them.
  fs::remove_all(project / ".dorv");
  EXPECT_EQ(dorv({"run", "--no-record"}, project).status, 0);
  EXPECT_FALSE(fs::exists(project / ".dorv/provenance"));
  fs::remove_all(project / ".dorv");
  EXPECT_EQ(dorv({"run"}, project).status, 0);
  EXPECT_TRUE(analysis::read_provenance(project.string(), "out"));
}

// Records are written while the next scripts run: one that cannot be written
// is told before the run ends, and the others are written all the same.
TEST_F(Provenance, ARecordThatCannotBeWrittenIsToldAndTheOthersAreKept) {
  folder.container("p", Json{{"name", "p"}});
  folder.container("p/a", Json{{"name", "a"}});
  folder.container("p/b", Json{{"name", "b"}});
  folder.write("p/make.py",
               "import dorv\n"
               "project = dorv.DorvProject()\n"
               "open(project.add_asset({'name': 'out', 'file': 'out.txt'}), 'w').write('x')\n");
  // Both children run the one script kept at the root, so the same make.py makes a/out and b/out,
  // and only the first has its record blocked.
  for (const char* child : {"p/a", "p/b"}) folder.scripts(child, Json::array({Json{{"script", "root:/make.py"}}}));
  const fs::path project = folder.path() / "p";
  // A folder where the record of a/out goes: it cannot be replaced by a file.
  const fs::path blocked = project / ".dorv/provenance" / analysis::provenance_file_name("a/out");
  fs::create_directories(blocked);
  for (const char* warm : {"", "--warm"}) {
    SCOPED_TRACE(warm);
    std::vector<std::string> args = {"run", "--force"};
    if (*warm) args.push_back(warm);
    const Outcome run = dorv(args, project);
    // A record that can not be written is reported on stderr but does not fail the run, whose
    // scripts did succeed.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("The provenance of what make.py made was not recorded: "), std::string::npos) << run.err;
    // The folder in the way must stay as it was, with no part of a record left inside it.
    EXPECT_TRUE(fs::is_empty(blocked));
    const auto kept = analysis::read_provenance(project.string(), "b/out");
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["container"], "b");
  }
}

// The cases fix how a name is matched: letter case is ignored, and '-', '_' and '.' count as the
// same, so zope_interface finds zope.interface. The whole name has to match: numpy is not taken
// for numpy_financial, and numpyx and yaml find nothing and give an empty version. In the egg-info
// name the version ends before "-py3.11".
TEST(DistributionVersion, IsTakenFromTheNameOfTheMetadataFolder) {
  const std::vector<std::string> site = {"numpy-1.24.2.dist-info", "PyYAML-6.0.1.dist-info",
                                         "zope.interface-6.1-py3.11.egg-info", "typing_extensions-4.9.0.dist-info",
                                         "numpy_financial-1.0.0.dist-info"};
  const struct {
    const char* name;
    const char* version;
  } cases[] = {
      {"numpy", "1.24.2"},
      {"NumPy", "1.24.2"},
      {"zope_interface", "6.1"},
      {"typing-extensions", "4.9.0"},
      {"numpy_financial", "1.0.0"},
      {"yaml", ""},
      {"numpyx", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(analysis::distribution_version(site, c.name), c.version) << c.name;
}

TEST_F(Provenance, WhyNamesAPathThatIsNoAsset) {
  folder.container("p", Json{{"name", "p"}});
  folder.write("p/notes.txt", "x");
  const fs::path project = folder.path() / "p";
  // A path that does not exist is named as it was typed; one that exists but is no Asset is named
  // in full.
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {"missing", "missing does not exist."},
      {"notes.txt", (project / "notes.txt").string() + " is neither an Asset folder nor an Asset's data file."},
      {".", project.string() + " is neither an Asset folder nor an Asset's data file."},
  };
  for (const auto& c : cases) {
    const Outcome why = dorv({"why", c.path}, project);
    EXPECT_EQ(why.status, 1) << c.path;
    EXPECT_NE(why.err.find(c.message), std::string::npos) << c.path << ": " << why.err;
  }
}

// ---- RO-Crate -------------------------------------------------------------------

std::string percent_decoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the '%'; nearer the end it is copied as it is. In "day%201" the
    // '%' is at 3, "20" in base 16 is 32, a space, and i moves to 5, so the loop goes on with the
    // "1" at 6 and the result is "day 1".
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// In JSON-LD "@type" may be one string or a list of them, so both forms are accepted.
bool has_type(const Json& entity, const std::string& type) {
  const Json& types = entity["@type"];
  if (types.is_string()) return types == type;
  for (const auto& t : types) {
    if (t == type) return true;
  }
  return false;
}

// Appends to `out` the target of each reference found at any depth in `value`, repeats included.
// An object whose only key is "@id" is a reference. An entity has "@type" as well, so its own id
// is not taken for one and its properties are searched instead.
void references(const Json& value, std::vector<std::string>& out) {
  if (value.is_object()) {
    if (value.size() == 1 && value.contains("@id")) out.push_back(value["@id"].get<std::string>());
    else
      for (const auto& [key, v] : value.items()) references(v, out);
  } else if (value.is_array()) {
    for (const auto& v : value) references(v, out);
  }
}

// What RO-Crate 1.1 asks that can be checked without the network: the
// metadata descriptor and root data entity with their required properties,
// unique flat entities, every reference resolvable, every entity reachable
// from the root, and each local data entity present in the crate.
std::vector<std::string> crate_problems(const fs::path& crate) {
  std::vector<std::string> problems;
  const Json document = Json::parse(dorv::test::read_text(crate / "ro-crate-metadata.json"));
  if (document["@context"] != "https://w3id.org/ro/crate/1.1/context") problems.push_back("@context");
  // Holds a copy of each entity by its id. emplace keeps the first of two entities with the same
  // id, and its false result is what reports the second.
  std::map<std::string, Json> entities;
  for (const auto& entity : document["@graph"]) {
    if (!entity.contains("@id") || !entity.contains("@type")) problems.push_back("no @id or @type: " + entity.dump());
    else if (!entities.emplace(entity["@id"].get<std::string>(), entity).second)
      problems.push_back("@id twice: " + entity["@id"].dump());
  }
  const auto descriptor = entities.find("ro-crate-metadata.json");
  // The test for end() comes first, so the properties are read only from a descriptor that was
  // found.
  if (descriptor == entities.end() || descriptor->second["conformsTo"]["@id"] != "https://w3id.org/ro/crate/1.1" ||
      descriptor->second["about"]["@id"] != "./") {
    problems.push_back("metadata descriptor");
  }
  const auto root = entities.find("./");
  // With no root there is nothing to walk from, so the check ends here with the problems found so
  // far; the comma expression adds the last one and then returns the list.
  if (root == entities.end() || !has_type(root->second, "Dataset")) return problems.push_back("root"), problems;
  for (const char* key : {"name", "description", "datePublished"}) {
    if (!root->second.contains(key) || !root->second[key].is_string() || root->second[key].get<std::string>().empty())
      problems.push_back(std::string("root has no ") + key);
  }
  // A missing date is read as an empty string, which does not match either. The form asked for is
  // that of 2026-06-02T23:00:00Z, in UTC and to the second.
  if (!std::regex_match(root->second.value("datePublished", std::string()),
                        std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
    problems.push_back("datePublished is no ISO 8601 date");
  // A scheme followed by a colon. "#made-1" and "scripts/make.py" do not match, as neither '#' nor
  // '/' may come before the colon, so they have to resolve inside the crate.
  const std::regex absolute_uri("[a-z][a-z0-9+.-]*:.*");
  // The descriptor counts as reached from the start, since it points at the root and nothing has
  // to point back at it.
  std::set<std::string> reached = {"./", "ro-crate-metadata.json"};
  std::vector<std::string> queue = {"./"};
  while (!queue.empty()) {
    const std::string id = queue.back();
    queue.pop_back();
    std::vector<std::string> out;
    // Only ids known to `entities` are ever queued, so indexing the map with one never adds an
    // entry.
    references(entities[id], out);
    for (const auto& target : out) {
      if (!entities.count(target)) {
        if (!std::regex_match(target, absolute_uri)) problems.push_back("unresolved " + target + " in " + id);
        continue;
      }
      // insert reports false for an id already reached, so entities that refer to each other are
      // visited once and the walk ends.
      if (reached.insert(target).second) queue.push_back(target);
    }
  }
  for (const auto& [id, entity] : entities) {
    if (!reached.count(id)) problems.push_back("not reachable from the root: " + id);
    // A local id is neither a fragment nor an absolute URI, so it names something inside the crate
    // that must be on disk. It is decoded first, because an id is a URI in which a space is
    // written %20.
    const bool local = id[0] != '#' && !std::regex_match(id, absolute_uri);
    if (local && has_type(entity, "File") && !fs::is_regular_file(crate / percent_decoded(id)))
      problems.push_back("no file " + id);
    if (local && has_type(entity, "Dataset") && !fs::is_directory(crate / percent_decoded(id)))
      problems.push_back("no folder " + id);
    if (has_type(entity, "Dataset") && id != "./" && id.back() != '/') problems.push_back("Dataset id " + id);
    if (has_type(entity, "CreateAction")) {
      for (const char* key : {"instrument", "object", "result", "name"}) {
        if (!entity.contains(key)) problems.push_back(id + " has no " + key);
      }
      if (entity.contains("instrument") &&
          !has_type(entities[entity["instrument"]["@id"].get<std::string>()], "SoftwareSourceCode"))
        problems.push_back(id + "'s instrument is no SoftwareSourceCode");
      // A missing result was reported just above, so it is read as an empty list here.
      for (const auto& made : entity.value("result", Json::array())) {
        if (!has_type(entities[made["@id"].get<std::string>()], "File")) problems.push_back(id + "'s result");
      }
    }
  }
  return problems;
}

// An entity with several types is counted under each of them, so the counts of two types may
// overlap.
std::size_t count_type(const fs::path& crate, const std::string& type) {
  std::size_t count = 0;
  const Json document = Json::parse(dorv::test::read_text(crate / "ro-crate-metadata.json"));
  for (const auto& entity : document["@graph"]) {
    count += has_type(entity, type);
  }
  return count;
}

TEST_F(Provenance, TheFieldStudyExportsAsACrateThatPassesTheOfflineChecks) {
  make_study();
  const fs::path crate = folder.path() / "crate";
  const Outcome exported = dorv({"export", "--ro-crate", crate.string()}, study);
  ASSERT_EQ(exported.status, 0) << exported.err;
  // The 17 CreateActions are 12 days, 3 sites, the comparison and the report.
  EXPECT_EQ(exported.out,
            "Wrote an RO-Crate of 16 Datasets, 29 Files, 5 scripts and 17 CreateActions to " + crate.string() + "\n");
  EXPECT_EQ(crate_problems(crate), std::vector<std::string>{});
  EXPECT_EQ(count_type(crate, "CreateAction"), 17u) << "one per script-made Asset";
  EXPECT_EQ(dorv::test::read_text(crate / "north/day-2/Readings/day-2.csv"),
            dorv::test::read_text(study / "north/day-2/Readings/day-2.csv"));
  const Json document = Json::parse(dorv::test::read_text(crate / "ro-crate-metadata.json"));
  for (const auto& entity : document["@graph"]) {
    // An action's id is "#made-" and the first 16 characters of the Asset's record file name,
    // which is how this one is picked from the graph.
    if (entity["@id"] != "#made-" + analysis::provenance_file_name("north/day-2/summary").substr(0, 16)) continue;
    EXPECT_EQ(entity["instrument"]["@id"], "scripts/summarise_day.py");
    EXPECT_EQ(entity["result"], Json::parse(R"([{"@id": "north/day-2/summary/summary.json"}])"));
    EXPECT_EQ(entity["object"], Json::parse(R"([{"@id": "north/day-2/Readings/day-2.csv"}])"));
  }

  // A subtree, its data hard-linked.
  const fs::path north = folder.path() / "north-crate";
  // The exported subtree becomes the root of its crate, so the file is at day-1/Readings and not
  // north/day-1/Readings.
  ASSERT_EQ(dorv({"export", "-r", "north", "--ro-crate", north.string(), "--hard-link"}, study).status, 0);
  EXPECT_EQ(crate_problems(north), std::vector<std::string>{});
  // North's four days and its own summary.
  EXPECT_EQ(count_type(north, "CreateAction"), 5u);
  // Two names for one file, the study's and the crate's; a copy would have a count of 1.
  EXPECT_EQ(fs::hard_link_count(north / "day-1/Readings/day-1.csv"), 2u);

  // Only the metadata, in the project itself: the files are named where they are.
  ASSERT_EQ(dorv({"export", "--ro-crate", ".", "--metadata-only"}, study).status, 0);
  // The project serves as its own crate here, so the same checks look for each listed file in the
  // study itself.
  EXPECT_EQ(crate_problems(study), std::vector<std::string>{});

  // Refused, leaving the disk as it was: a crate inside the project, a folder that holds something.
  for (const fs::path& refused : {study / "inside", crate}) {
    const Outcome again = dorv({"export", "--ro-crate", refused.string()}, study);
    EXPECT_EQ(again.status, 1) << refused;
    EXPECT_NE(again.err.find(refused.string()), std::string::npos) << again.err;
  }
  EXPECT_FALSE(fs::exists(study / "inside"));
  std::size_t beside = 0;
  // Counts entries beside the project whose names begin with a dot, adding 1 for each.
  for (const auto& entry : fs::directory_iterator(folder.path())) beside += entry.path().filename().string()[0] == '.';
  EXPECT_EQ(beside, 0u) << "no half-made crate left";
}

}  // namespace
}  // namespace dorv::cli
