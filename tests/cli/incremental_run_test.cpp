// `dorv run --changed/--force/--keep-going/--log-dir`, `dorv status` and
// `dorv log` end to end on a small field study: two sites, three days of
// readings, a QC script per day and an aggregate per site and for the study.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "../analysis/run_project.hpp"
#include "analysis/run_journal.hpp"
#include "analysis/run_lock.hpp"
#include "analysis/run_logs.hpp"
#include "analysis/run_state.hpp"
#include "core/regex.hpp"

namespace dorv::cli {
namespace {

namespace fs = std::filesystem;
using analysis::testing::ChildRun;
using core::Json;
using dorv::test::read_text;
using store::testing::ProjectFolder;

// Each script appends "NAME CONTAINER" (relative to the project) to a log
// outside the project; qc fails on readings that say "bad".
const char* const recorder = R"(import os, sys
root = os.environ['DORV_TEST_ROOT']
container = os.path.relpath(os.environ['DORV_CONTAINER_ID'], root)
with open(os.path.join(root, '..', 'log.txt'), 'a') as f:
    f.write(NAME + ' ' + container + '\n')
print('output of ' + NAME + ' in ' + container)
readings = os.path.join(os.environ['DORV_CONTAINER_ID'], 'readings.csv')
if os.path.exists(readings) and 'bad' in open(readings).read():
    sys.stderr.write('bad readings in ' + container + '\n')
    sys.exit(3)
)";

// Fixture whose tests each start from a freshly built project of six Containers: the root, site-a
// with day1 and day2, and site-b with day1. Three scripts serve them all, qc_a on two days, qc_b
// on one and agg on the three ancestors, so an edit of one script makes a known set of Containers
// out of date. The scripts and log.txt lie beside the project folder, not in it, so that writing
// the log is no change of the project.
class FieldStudy : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runs and the scripts they start inherit this variable, and the recorder needs it to
    // shorten Container paths. It is overwritten for each test, because an earlier test in the
    // same process has left its own root there.
    setenv("DORV_TEST_ROOT", root().c_str(), 1);
    for (const char* name : {"qc_a", "qc_b", "agg"}) write_script(name);
    container("", {"agg"});
    container("site-a", {"agg"});
    container("site-b", {"agg"});
    for (const char* day : {"site-a/day1", "site-a/day2"}) {
      container(day, {"qc_a"});
      folder.write(std::string("project/") + day + "/readings.csv", "t,v\n1,2\n");
    }
    container("site-b/day1", {"qc_b"});
    folder.write("project/site-b/day1/readings.csv", "t,v\n1,2\n");
  }

  std::string root() const { return folder.str("project"); }

  // Puts the NAME line before the recorder, which reads it, and extra after it. Code in extra can
  // therefore use os, sys, root and container, and a script that blocks or dies there has already
  // written its line to log.txt. On bad readings the recorder exits first and extra is not
  // reached. Calling this again for an existing name is how tests make a script count as changed.
  void write_script(const std::string& name, const std::string& extra = "") const {
    folder.write("scripts/" + name + ".py", "NAME = '" + name + "'\n" + recorder + extra);
  }

  // Takes a path relative to the project, where the empty string means the project folder itself.
  // Scripts are listed by absolute path because they lie outside the project, and all get the same
  // priority and autorun, so that a run takes them up without being asked for them by name.
  void container(const std::string& relative, const std::vector<std::string>& scripts) const {
    const std::string path = relative.empty() ? "project" : "project/" + relative;
    folder.container(path, Json{{"name", relative}});
    Json entries = Json::array();
    for (const auto& script : scripts) {
      entries.push_back({{"script", folder.str("scripts/" + script + ".py")}, {"priority", 0}, {"autorun", true}});
    }
    folder.scripts(path, entries);
  }

  // A file's new content; its size changes too, so no clock tick is needed.
  void edit(const std::string& relative, const std::string& text) const { folder.write(relative, text); }

  // What one finished command left behind. The ran list covers that command alone, since dorv()
  // clears the log before it starts the child.
  struct Result {
    int status;
    std::string out;
    std::string err;
    std::vector<std::string> ran;  // "NAME CONTAINER" in run order
  };

  // Runs one command to its end and collects what it did. The old log.txt goes first, so a command
  // that runs no script yields an empty list and not the lines of the call before. Tests that must
  // act while a run is in progress use ChildRun directly, and must not call this, run() or
  // status() while they still need the log.
  Result dorv(std::vector<std::string> args, const char* program = DORV_EXE) const {
    fs::remove(folder.path() / "log.txt");
    args.insert(args.begin(), program);
    ChildRun child(args, folder.path());
    const int status = child.wait();
    return {status, child.out(), child.err(), dorv::test::read_log(folder.path() / "log.txt")};
  }
  Result run(std::vector<std::string> options) const {
    // The subcommand and root go in front, so callers pass just the options under test.
    options.insert(options.begin(), {"run", "-r", root()});
    return dorv(options);
  }
  Result status(std::vector<std::string> options = {}) const {
    options.insert(options.begin(), {"status", "-r", root()});
    return dorv(options);
  }

  // For runs in which independent Containers take part, whose order the tests leave open. Where
  // the Containers form one chain from a day up to the root, tests compare the raw order, because
  // each ancestor has to wait for its child.
  static std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  ProjectFolder folder;
  // Kept in sorted order so that it can be compared directly with sorted(). The root shows as a
  // dot, which is the relative path of a folder to itself, and the dot sorts before the site
  // names.
  const std::vector<std::string> everything = {
      "agg .", "agg site-a", "agg site-b", "qc_a site-a/day1", "qc_a site-a/day2", "qc_b site-b/day1"};
};

TEST_F(FieldStudy, NoRecordKeepsNoStateAndAPlainRunRecords) {
  Result unrecorded = run({"--no-record"});
  EXPECT_EQ(unrecorded.status, 0) << unrecorded.err;
  EXPECT_EQ(sorted(unrecorded.ran), everything);
  EXPECT_FALSE(fs::exists(folder.path() / "project/.dorv/state.json"));
  const Result never = status();
  // With no state kept, the status has no record to compare with, so the scripts that just ran
  // still count as never run.
  EXPECT_EQ(never.status, 1) << "something would run";
  EXPECT_NE(never.out.find("site-a/day1: never run: "), std::string::npos) << never.out;

  Result plain = run({});
  EXPECT_EQ(plain.status, 0) << plain.err;
  // A plain run does not ask what is out of date: it runs all six scripts, and its record is what
  // lets the status below settle.
  EXPECT_EQ(sorted(plain.ran), everything);
  EXPECT_EQ(plain.out + plain.err, "") << "nothing new on output that is not a terminal";
  EXPECT_TRUE(fs::exists(folder.path() / "project/.dorv/state.json"));

  const Result settled = status();
  EXPECT_EQ(settled.out, "Every Container is up to date: dorv run --changed would run nothing.\n");
  EXPECT_EQ(settled.status, 0);
  EXPECT_EQ(Json::parse(status({"--json"}).out), Json::parse(R"({"out_of_date": []})"));
  // Twice, because a run that finds nothing to do must also leave the state so that the next one
  // finds nothing.
  for (int i = 0; i < 2; ++i) {
    Result again = run({"--changed"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(again.ran.empty());
  }
}

TEST_F(FieldStudy, ChangedFilesRerunTheirContainerAndAncestorsOnly) {
  // Gives the state a baseline. Without it each Container would be listed as never run and the
  // file reasons below could not appear.
  ASSERT_EQ(run({"--force"}).status, 0);
  const struct {
    const char* what;
    std::function<void()> change;
    std::string reason;
  } cases[] = {
      {"changed", [&] { edit("project/site-a/day1/readings.csv", "t,v\n1,2\n3,4\n"); },
       "site-a/day1: file changed: site-a/day1/readings.csv"},
      {"added", [&] { edit("project/site-a/day1/extra/notes.txt", "x"); },
       "site-a/day1: file added: site-a/day1/extra/notes.txt"},
      {"removed", [&] { fs::remove(folder.path() / "project/site-a/day1/readings.csv"); },
       "site-a/day1: file removed: site-a/day1/readings.csv"},
  };
  // The cases build on each other in one project: each ends with a --changed run that settles it,
  // so the next status shows its own change alone. The last one deletes the readings the first one
  // edited, and qc_a still succeeds then because the recorder checks that the file exists before
  // reading it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // Dot-folders are left out: this changes nothing.
    edit("project/site-a/day1/.cache/x", c.what);
    // Compared as a whole, so it also shows that site-a/day2, site-b and the file in the
    // dot-folder are not listed, and that a child comes before the ancestors it makes out of date.
    EXPECT_EQ(status().out, c.reason + "\nsite-a: child out of date: site-a/day1\n.: child out of date: site-a\n");
    const Json listed = Json::parse(status({"--json"}).out);
    EXPECT_EQ(listed["out_of_date"][0]["path"], "site-a/day1");
    EXPECT_EQ(listed["out_of_date"][0]["container"], folder.str("project/site-a/day1"));
    Result plan = run({"--changed", "--dry-run"});
    // Only the first line of the plan is compared. Three Containers are site-a/day1, site-a and
    // the root, with one script each.
    EXPECT_EQ(plan.out.substr(0, plan.out.find('\n')), "Evaluation plan: 3 Containers, 3 scripts, in finishing order");
    EXPECT_TRUE(plan.ran.empty());
    Result result = run({"--changed"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Left unsorted on purpose: the day must come before its site, and the site before the root.
    EXPECT_EQ(result.ran, (std::vector<std::string>{"qc_a site-a/day1", "agg site-a", "agg ."}));
    EXPECT_TRUE(run({"--changed"}).ran.empty());
  }
}

TEST_F(FieldStudy, ChangedScriptRerunsTheContainersThatUseIt) {
  // With no state yet, --changed runs everything and so serves as the baseline.
  ASSERT_EQ(run({"--changed"}).status, 0);
  // The added comment changes the script's text but not what it does, so the content of the script
  // is what makes its Container out of date.
  write_script("qc_b", "# tuned\n");
  EXPECT_EQ(status().out, "site-b/day1: script changed: " + folder.str("scripts/qc_b.py") +
                              "\nsite-b: child out of date: site-b/day1\n.: child out of date: site-b\n");
  Result result = run({"--changed"});
  EXPECT_EQ(result.ran, (std::vector<std::string>{"qc_b site-b/day1", "agg site-b", "agg ."}));
  // --scripts: only the chosen scripts count and run.
  write_script("qc_a", "# tuned\n");
  write_script("agg", "# tuned\n");
  // The option takes a JSON array of script paths. The agg script has changed as well and its
  // Containers have a child that ran again, yet no agg runs here because it was not chosen.
  Result chosen = run({"--changed", "--scripts", Json::array({folder.str("scripts/qc_a.py")}).dump()});
  EXPECT_EQ(chosen.ran, (std::vector<std::string>{"qc_a site-a/day1", "qc_a site-a/day2"}));
  Result rest = run({"--changed"});
  // The limited run recorded its two qc_a scripts without marking the ancestors as done: they are
  // still out of date, and the days are not run again.
  EXPECT_EQ(sorted(rest.ran), (std::vector<std::string>{"agg .", "agg site-a", "agg site-b"}));
}

TEST_F(FieldStudy, FailedContainerIsRetried) {
  // The recorder exits with status 3 on readings that contain this word, after it has logged its
  // line, so a failed script still shows in the ran list.
  edit("project/site-b/day1/readings.csv", "bad\n");
  Result failed = run({"--changed"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("returned non-zero exit status 3."), std::string::npos) << failed.err;
  const std::string listed = status().out;
  EXPECT_NE(listed.find("site-b/day1: last run failed: "), std::string::npos) << listed;
  // What ran before the failure is recorded: site-a does not run again.
  Result retried = run({"--changed"});
  EXPECT_EQ(retried.status, 1);
  // The failure stops the run again before agg of site-b and of the root, so neither appears.
  EXPECT_EQ(retried.ran, (std::vector<std::string>{"qc_b site-b/day1"}));
  edit("project/site-b/day1/readings.csv", "t,v\n5,6\n");
  Result fixed = run({"--changed"});
  EXPECT_EQ(fixed.status, 0) << fixed.err;
  // The two ancestors run now although nothing of theirs was edited, since the failure had kept
  // them from running in both earlier runs.
  EXPECT_EQ(fixed.ran, (std::vector<std::string>{"qc_b site-b/day1", "agg site-b", "agg ."}));
}

TEST_F(FieldStudy, FilesThatCannotBeReadAreReasonsAndTheRestOfTheStatusStands) {
  // An Asset inside the day, so that an unreadable file one level below a Container is covered
  // too. It has to be there before the first run to be part of the settled state.
  folder.asset("project/site-b/day1/raw", Json{{"file", "readings.csv"}});
  ASSERT_EQ(run({"--changed"}).status, 0);
  // Cut off inside the name. The text is 21 characters long, so the error expected below points at
  // column 22, just past its end.
  edit("project/site-a/day1/_container.json", "{\"name\": \"site-a/day1");
  // Cut off after the colon and a space. These are 9 characters, which gives column 10 in the
  // expected message.
  edit("project/site-b/day1/raw/_asset.json", "{\"file\": ");
  const std::string day1_reason =
      "site-a/day1/_container.json: a text has no closing quote (line 1, column 22)";
  const std::string raw_reason =
      "site-b/day1/raw/_asset.json: the file ends before its JSON is complete (line 1, column 10)";
  const Result shown = status();
  EXPECT_EQ(shown.status, 1) << shown.err;
  EXPECT_EQ(shown.err, "");
  // site-a/day2 is up to date and is not listed.
  EXPECT_EQ(shown.out, "site-a/day1: cannot be read: " + day1_reason +
                           "\nsite-a: child out of date: site-a/day1\nsite-b/day1: cannot be read: " + raw_reason +
                           "\nsite-b: child out of date: site-b/day1\n.: child out of date: site-a\n");
  // Five entries: the two days that cannot be read, their two sites and the root. Both sites are
  // out of date, but the root names only site-a as its reason.
  const Json listed = Json::parse(status({"--json"}).out)["out_of_date"];
  ASSERT_EQ(listed.size(), 5u) << listed.dump();
  // The JSON form splits the line of the text form: the reason has a fixed wording to compare, the
  // details go into a field of their own, and the Container is given both as an absolute and as a
  // relative path.
  EXPECT_EQ(listed[0], (Json{{"container", folder.str("project/site-a/day1")},
                             {"path", "site-a/day1"},
                             {"reason", "cannot be read"},
                             {"file", day1_reason}}));
  // A run still refuses the project it cannot read; nothing runs.
  const Result refused = run({"--changed"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("JSONDecodeError: Could not read site-a/day1/_container.json: "), std::string::npos)
      << refused.err;
  // Although site-b and site-a/day2 have nothing to do with this file, none of their scripts may
  // start either: the project is read before anything runs.
  EXPECT_TRUE(refused.ran.empty());

  // Fixed, they are changed files; after a run the project is up to date.
  edit("project/site-a/day1/_container.json", "{\"name\": \"site-a/day1\"}");
  edit("project/site-b/day1/raw/_asset.json", "{\"file\": \"readings.csv\"}");
  // The mended file gives the same name as the one container() wrote, and is still reported as
  // changed.
  EXPECT_NE(status().out.find("site-a/day1: file changed: site-a/day1/_container.json\n"), std::string::npos);
  ASSERT_EQ(run({"--changed"}).status, 0);
  EXPECT_EQ(status().status, 0);
}

TEST_F(FieldStudy, Refusals) {
  const struct {
    // The third argument is left empty in the table and filled with the root in the loop, so each
    // entry must keep its root option at that place.
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"run", "-r", "", "--changed", "--force"}, "excludes"},
      {{"run", "-r", "", "--keep-going", "--ignore-errors"}, "excludes"},
      {{"log", "-r", ""}, "No run logs in "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args[2] = root();
    Result result = dorv(args);
    EXPECT_NE(result.status, 0);
    // Both streams are searched together, so the test does not fix which of them carries the
    // message.
    EXPECT_NE((result.out + result.err).find(c.says), std::string::npos) << result.out << result.err;
    EXPECT_TRUE(result.ran.empty());
  }
  // A damaged state must stop the run and not pass for a missing one. If it did, all scripts would
  // count as never run and the empty ran list below would not hold.
  edit("project/.dorv/state.json", "{not json");
  Result broken = run({"--changed"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("ValueError: The run state " + folder.str("project/.dorv/state.json")), std::string::npos)
      << broken.err;
  EXPECT_TRUE(broken.ran.empty());
}

// Keep-going, logs and --changed on both back-ends, in turn and on a pool: the run
// fixture's back-end name and options.
class OnEachBackEnd : public FieldStudy, public ::testing::WithParamInterface<std::vector<std::string>> {
 protected:
  // Builds the command in three parts: the back-end name comes before the subcommand, the
  // back-end's own options after the root, and the test's options last. With the pool parameter
  // and --changed this gives: multithread run -r ROOT --multithread 2 --changed. The program is
  // the run fixture and not the dorv executable.
  Result run_fixture(const std::vector<std::string>& options) const {
    std::vector<std::string> args = {GetParam()[0], "run", "-r", root()};
    args.insert(args.end(), GetParam().begin() + 1, GetParam().end());
    args.insert(args.end(), options.begin(), options.end());
    return dorv(args, DORV_RUN_FIXTURE);
  }
};

TEST_P(OnEachBackEnd, KeepGoingStopsTheAncestorsOfAFailureRunsTheRestAndLogs) {
  edit("project/site-a/day1/readings.csv", "bad\n");
  const std::string logs = folder.str("logs");
  Result result = run_fixture({"--keep-going", "--log-dir", logs});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "");
  // Of the six scripts, agg of site-a and agg of the root are missing, being the ancestors of the
  // failed day. The other site goes on up to its own aggregate.
  EXPECT_EQ(sorted(result.ran),
            (std::vector<std::string>{"agg site-b", "qc_a site-a/day1", "qc_a site-a/day2", "qc_b site-b/day1"}));
  // Reported as --ignore-errors reports a failure (the thread-pool back-end joins the output in), then the summary.
  const std::size_t command =
      result.out.find("[" + folder.str("project/site-a/day1") + "] python \"" + folder.str("scripts/qc_a.py") + "\"\n");
  // The searches below start at this position, so that the failure text has to follow the command
  // it belongs to.
  ASSERT_NE(command, std::string::npos) << result.out;
  EXPECT_NE(result.out.find("bad readings in site-a/day1\n", command), std::string::npos) << result.out;
  // With how the script ended, as the failure report of a run that stops ends.
  EXPECT_NE(result.out.find("\nThe script returned non-zero exit status 3.\n", command), std::string::npos)
      << result.out;
  // The match is tied to the end of the output, so the summary must be the last line. The failed
  // script is one of the 4 that ran, which with the 2 skipped makes 6. The seconds vary and are
  // matched by pattern.
  const auto summary =
      core::Regex(R"(\n4 scripts ran, 1 failed, 2 skipped in 4 Containers, [0-9.]+ s\n$)").search_groups(result.out);
  EXPECT_FALSE(summary.empty()) << result.out;

  // One folder for the run: a log per script, .dorv-run.json listing all six.
  std::vector<fs::path> runs;
  for (const auto& entry : fs::directory_iterator(logs)) runs.push_back(entry.path());
  // The later checks all read from the first entry, so they hold only if the run made exactly one
  // folder.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(read_text(runs[0] / "site-b/day1/qc_b.log"), "output of qc_b in site-b/day1\n");
  EXPECT_NE(read_text(runs[0] / "site-a/day1/qc_a.log").find("bad readings in site-a/day1\n"), std::string::npos);
  EXPECT_EQ(read_text(runs[0] / "agg.log"), "") << "skipped: no log";
  const Json list = Json::parse(read_text(runs[0] / ".dorv-run.json"));
  ASSERT_EQ(list["scripts"].size(), 6u);
  std::map<std::string, std::string> statuses;
  for (const auto& entry : list["scripts"]) {
    const std::string container = entry["container"].get<std::string>();
    // Cuts the root and the slash after it from an absolute path. For the root Container the path
    // is one character shorter than that cut, and substr would throw; the min limits the cut to
    // the path's length and leaves the empty string, which is the root's key below.
    statuses[container.substr(std::min(container.size(), root().size() + 1))] = entry["status"];
    // This holds for skipped scripts too: the keys are there even though the script never started.
    EXPECT_TRUE(entry.contains("start") && entry.contains("end") && entry.contains("exit_code"));
  }
  EXPECT_EQ(statuses, (std::map<std::string, std::string>{{"", "skipped"},
                                                          {"site-a", "skipped"},
                                                          {"site-a/day1", "failed"},
                                                          {"site-a/day2", "succeeded"},
                                                          {"site-b", "succeeded"},
                                                          {"site-b/day1", "succeeded"}}));

  // Reads the folder back through the command, which must find the same counts in the files and
  // name the failed script's log.
  Result shown = dorv({"log", "-r", root(), "--log-dir", logs});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("4 scripts ran, 1 failed, 2 skipped in 4 Containers"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find((runs[0] / "site-a/day1/qc_a.log").string()), std::string::npos) << shown.out;
}

TEST_P(OnEachBackEnd, EventsTellEachScriptsStartAndEndWithAFailureUnderKeepGoing) {
  edit("project/site-a/day1/readings.csv", "bad\n");
  const std::string events = folder.str("events.jsonl");
  const std::string logs = folder.str("logs");
  // This line is not JSON. If the run appended to the file and did not replace its content, the
  // parsing below would throw.
  folder.write("events.jsonl", "an older run's lines\n");
  Result result = run_fixture({"--keep-going", "--log-dir", logs, "--events", events});
  EXPECT_EQ(result.status, 1) << result.err;

  std::vector<Json> lines;
  std::istringstream text(read_text(events));
  for (std::string line; std::getline(text, line);) lines.push_back(Json::parse(line));
  ASSERT_GE(lines.size(), 2u);
  // Turns an absolute Container path into the short form used as a key below. The root is handled
  // first, since it has no slash after it to cut off.
  const auto relative = [&](const Json& id) {
    const std::string path = id.get<std::string>();
    return path == root() ? std::string(".") : path.substr(root().size() + 1);
  };
  EXPECT_EQ(lines.front()["event"], "run-started");
  EXPECT_EQ(lines.front()["root"], root());
  // The start announces all six scripts of the plan, including the two that a failure later holds
  // back. The end then splits them into 4 that ran and 2 skipped.
  EXPECT_EQ(lines.front()["scripts"], 6);
  EXPECT_EQ(lines.front()["containers"].size(), 6u);
  EXPECT_EQ(relative(lines.front()["containers"].back()), ".") << "the root finishes last";
  EXPECT_EQ(lines.back()["event"], "run-ended");
  EXPECT_EQ(lines.back()["status"], "failed");
  EXPECT_EQ(lines.back()["ran"], 4);
  EXPECT_EQ(lines.back()["failed"], 1);
  EXPECT_EQ(lines.back()["skipped"], 2);

  // Per Container: its events in order, each start before its end.
  std::map<std::string, std::vector<std::string>> seen;
  std::map<std::string, Json> ended;
  // The first and last line belong to the run as a whole and carry no Container. Writing the bound
  // as i + 1 avoids subtracting from an unsigned size.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const Json& line = lines[i];
    EXPECT_TRUE(line.contains("time") && line.contains("script")) << line.dump();
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(line["script"].get<std::string>().rfind(folder.str("scripts/"), 0), 0u) << line.dump();
    seen[relative(line["container"])].push_back(line["event"]);
    if (line["event"] == "script-ended") ended[relative(line["container"])] = line;
  }
  const std::vector<std::string> ran = {"script-started", "script-ended"};
  const std::vector<std::string> held = {"script-skipped"};
  // On a pool the lines of different Containers may interleave, so the order is compared within
  // each Container. A held Container has a single event, with no start or end.
  EXPECT_EQ(seen, (std::map<std::string, std::vector<std::string>>{{".", held},
                                                                   {"site-a", held},
                                                                   {"site-a/day1", ran},
                                                                   {"site-a/day2", ran},
                                                                   {"site-b", ran},
                                                                   {"site-b/day1", ran}}));
  const Json& failure = ended["site-a/day1"];
  EXPECT_EQ(failure["exit_status"], 3);
  EXPECT_EQ(failure["failed"], true);
  ASSERT_TRUE(failure.contains("log"));
  EXPECT_NE(read_text(failure["log"].get<std::string>()).find("bad readings in site-a/day1\n"), std::string::npos)
      << "the log is complete when its end is told";
  EXPECT_EQ(ended["site-b"]["exit_status"], 0);
  EXPECT_EQ(ended["site-b"]["failed"], false);
}

// Refused by what the path reaches, whatever name or link leads there, and
// by where it lies: a refused run leaves the file byte for byte as it was.
TEST_F(FieldStudy, EventsPathOverWhatTheProjectUsesIsRefusedBeforeAnythingRuns) {
  // Puts the run's state file in place, so that the case that aims at it has something to
  // overwrite.
  folder.write("project/.dorv/state.json", "{}");
  folder.write("project/site-a/keep.txt", "kept");
  folder.write("project/site-a/_notes/todo.txt", "check the logger");
  folder.write("data/raw.csv", "t,v\n1,2\n");
  folder.asset("project/site-b/raw", Json{{"file", folder.str("data/raw.csv")}});
  // A hard link is a second name for the same file, and resolving the path does not lead back to
  // the project. Only comparing the files themselves can show that writing here would destroy the
  // Container's file.
  fs::create_hard_link(folder.path() / "project/site-a/_container.json", folder.path() / "container-link");
  fs::create_hard_link(folder.path() / "project/site-a/_notes/todo.txt", folder.path() / "note-link");
  // The same inside the .dorv folder, where an events file is otherwise accepted: the place alone
  // must not be enough to allow it.
  fs::create_hard_link(folder.path() / "project/site-b/_scripts.json", folder.path() / "project/.dorv/scripts-link");
  fs::create_symlink(folder.path() / "data/raw.csv", folder.path() / "data-link");
  folder.write("outside.txt", "mine");
  // The opposite direction: the name lies in the .dorv folder, but writing through it would change
  // a file outside the project.
  fs::create_symlink(folder.path() / "outside.txt", folder.path() / "project/.dorv/planted.jsonl");
  const struct {
    std::string path;     // given to --events
    std::string message;  // in the error
    std::string target;   // what must stay as it was ("": must not come to exist)
  } cases[] = {
      {"container-link", "--events cannot write over a project file: ", "project/site-a/_container.json"},
      {"data-link", "--events cannot write over an Asset's data file: ", "data/raw.csv"},
      {"scripts/qc_a.py", "--events cannot write over a listed script: ", "scripts/qc_a.py"},
      {"note-link", "--events cannot write over a note: ", "project/site-a/_notes/todo.txt"},
      {"project/.dorv/scripts-link", "--events cannot write over a project file: ", "project/site-b/_scripts.json"},
      {"project/site-a/run-events.jsonl", "--events cannot write inside the project ", ""},
      {"project/site-a/keep.txt", "--events cannot write inside the project ", "project/site-a/keep.txt"},
      {"project/site-a/_container.json", "--events cannot write over a project file: ", "project/site-a/_container.json"},
      {"project/.dorv/state.json", "--events cannot write over the run's own files in the project's .dorv folder: ",
       "project/.dorv/state.json"},
      {"project/.dorv/planted.jsonl", "--events cannot write through a link in or into the project's .dorv folder: ",
       "outside.txt"},
      {"project/site-a", "--events names a folder: ", ""},
      {"no-such-folder/events.jsonl", "Cannot write the events file ", ""},
  };
  for (const auto& refused : cases) {
    // With no target given, the path itself is watched. For run-events.jsonl and the missing
    // folder that means it must not appear. For project/site-a it means that the folder stays, and
    // since it is no regular file, its content is not compared.
    const fs::path target = folder.path() / (refused.target.empty() ? refused.path : refused.target);
    const bool existed = fs::exists(target);
    const std::string before = existed && fs::is_regular_file(target) ? read_text(target) : "";
    // A plain run would start all six scripts, so an empty ran list shows that the refusal came
    // first.
    Result result = run({"--events", folder.str(refused.path)});
    EXPECT_NE(result.status, 0) << refused.path;
    EXPECT_NE(result.err.find(refused.message), std::string::npos) << refused.path << ": " << result.err;
    // The message must name the path as the user gave it, here the link, and not just the file it
    // leads to.
    EXPECT_NE(result.err.find(folder.str(refused.path)), std::string::npos) << refused.path << ": " << result.err;
    EXPECT_TRUE(result.ran.empty()) << refused.path;
    EXPECT_EQ(fs::exists(target), existed) << refused.path;
    if (existed && fs::is_regular_file(target)) {
      EXPECT_EQ(read_text(target), before) << refused.path;
    }
  }
}

TEST_F(FieldStudy, EventsPathOutsideTheProjectOrInItsDorvFolderIsTaken) {
  fs::create_directories(folder.path() / "project/.dorv");
  // The third path goes through site-a but ends in the .dorv folder, so it must be judged by where
  // it leads and not by how it is spelled. Only the first round has scripts to run; the other two
  // have nothing out of date and must still write a complete stream that closes with the run's
  // end.
  for (const std::string path : {"events.jsonl", "project/.dorv/events.jsonl", "project/site-a/../.dorv/x"}) {
    Result result = run({"--changed", "--events", folder.str(path)});
    EXPECT_EQ(result.status, 0) << path << ": " << result.err;
    const std::string text = read_text(folder.path() / path);
    EXPECT_NE(text.find("\"event\":\"run-ended\""), std::string::npos) << path << ": " << text;
  }
  EXPECT_TRUE(run({"--changed"}).ran.empty()) << "the events files are no change of the project";
}

// Open without waiting: no program reads the FIFO, so nothing would ever
// take the stream, and the run would hold its lock meanwhile.
TEST_F(FieldStudy, EventsToAFifoNoProgramReadsIsRefusedAtOnce) {
  const fs::path fifo = folder.path() / "events.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // This test starts the child itself and not through dorv(), so it has to clear the log on its
  // own.
  fs::remove(folder.path() / "log.txt");
  ChildRun child({DORV_EXE, "run", "-r", root(), "--changed", "--events", fifo.string()}, folder.path());
  // The wait has a limit, because a run that opened the FIFO in the ordinary way would block until
  // a reader came, and the test would hang with it.
  const int status = child.wait(std::chrono::seconds(20));
  EXPECT_NE(status, -1) << "still waiting in open()";
  EXPECT_NE(status, 0);
  EXPECT_NE(child.err().find("--events names a FIFO or socket that no program is reading: " + fifo.string()),
            std::string::npos)
      << child.err();
  EXPECT_TRUE(dorv::test::read_log(folder.path() / "log.txt").empty());
  // A lock left behind by the refused run would make this one stop as well, since --changed is a
  // recording run.
  EXPECT_EQ(run({"--changed"}).status, 0) << "the lock was let go";
}

// The stream is lost, the run is not: every script runs and is recorded,
// one line says what failed, and the status tells a caller.
TEST_F(FieldStudy, EventsThatCannotBeWrittenAreToldOnceAndFailTheStatus) {
  // On Linux this device can be opened for writing, but each write fails for lack of space. The
  // refusal at the start therefore does not apply and the error comes up during the run.
  Result result = run({"--events", "/dev/full"});
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(sorted(result.ran), everything);
  // Compared in full to show that the message comes once. Six scripts with a start and an end
  // each, plus the start and end of the run, would make 14 events that cannot be written.
  EXPECT_EQ(result.err, "The events file could not be written: /dev/full: " +
                            std::generic_category().message(ENOSPC) + "\n");
  EXPECT_TRUE(run({"--changed"}).ran.empty()) << "the run was recorded";
}

TEST_P(OnEachBackEnd, ChangedSkipsWhatIsUpToDate) {
  Result first = run_fixture({"--changed"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(sorted(first.ran), everything);
  // One edited day in site-b must bring up exactly its chain to the root on each back-end, in that
  // order even when a pool is used.
  edit("project/site-b/day1/readings.csv", "t,v\n7,8\n");
  Result second = run_fixture({"--changed"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.ran, (std::vector<std::string>{"qc_b site-b/day1", "agg site-b", "agg ."}));
  EXPECT_TRUE(run_fixture({"--changed"}).ran.empty());
}

// Ctrl-C while site-b/day1's script runs: Containers whose scripts all
// finished (site-a's before the stop, and on a pool what finished while
// wrapping up) are recorded, the stopped one is not, and the events file ends
// with the run's end; the run's list counts every script that started.
TEST_P(OnEachBackEnd, AStoppedRunRecordsWhatFinishedAndEndsItsEvents) {
  const std::string release = folder.str("release");
  // The recorder logs its line first and this loop then holds the script until the test creates
  // the release file. The deadline of 30 seconds keeps the script from polling forever if the file
  // never comes.
  write_script("qc_b",
               "import time\n"
               "deadline = time.time() + 30\n"
               "while not os.path.exists(" +
                   dorv::test::python_text(release) +
                   ") and time.time() < deadline:\n"
                   "    time.sleep(0.02)\n");
  const std::string events = folder.str("events.jsonl");
  // Reads the events while the run may still be writing them, so the last line can be half there.
  // A line that is not yet valid JSON is passed over and picked up by a later call.
  const auto event_lines = [&] {
    std::vector<Json> lines;
    std::istringstream text(read_text(events));
    for (std::string line; std::getline(text, line);) {
      if (Json::accept(line)) lines.push_back(Json::parse(line));
    }
    return lines;
  };
  // "NAME CONTAINER" of each script that ended well, as the log names them.
  const auto finished = [&] {
    std::vector<std::string> names;
    for (const Json& line : event_lines()) {
      if (line["event"] != "script-ended" || line["failed"] != false) continue;
      const std::string container = line["container"].get<std::string>();
      const std::string script = fs::path(line["script"].get<std::string>()).stem().string();
      names.push_back(script + " " + (container == root() ? "." : container.substr(root().size() + 1)));
    }
    return sorted(names);
  };
  // Of the parameters used, only the pool has options after the back-end name, so the length of
  // the parameter tells it apart.
  const bool pooled = GetParam().size() > 1;
  // Built by hand because run_fixture() returns only when the run is over, and this test has to
  // send a signal in between.
  std::vector<std::string> args = {DORV_RUN_FIXTURE, GetParam()[0], "run", "-r", root()};
  args.insert(args.end(), GetParam().begin() + 1, GetParam().end());
  const std::string logs = folder.str("logs");
  args.insert(args.end(), {"--changed", "--events", events, "--log-dir", logs});
  ChildRun child(args, folder.path());
  // Both conditions are needed before the signal. The end of agg in site-a means that a whole
  // subtree is done and must be recorded, and the logged start of qc_b means that a script is
  // running and held, so there is something to stop.
  ASSERT_TRUE(dorv::test::eventually([&] {
    const auto done = finished();
    const auto started = dorv::test::read_log(folder.path() / "log.txt");
    return std::count(done.begin(), done.end(), "agg site-a") == 1 &&
           std::count(started.begin(), started.end(), "qc_b site-b/day1") == 1;
  }));
  child.signal(SIGINT);
  // On a pool the script is released only after the run has said that it is wrapping up. Released
  // earlier, it could end before the signal took effect and the run might finish as usual. Without
  // a pool it stays blocked, so that it cannot finish by itself.
  if (pooled) {
    // Running subtrees finish while it wraps up.
    ASSERT_TRUE(dorv::test::eventually([&] { return child.out().find("Wrapping up") != std::string::npos; }));
    std::ofstream(release) << "go";
  }
  EXPECT_NE(child.wait(), -1);
  // For the runs without a pool, this lets a script that outlived the stop leave its loop, and
  // lets the second run below pass through qc_b without waiting.
  std::ofstream(release) << "go";
  const std::vector<Json> lines = event_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["event"], "run-ended");
  EXPECT_EQ(lines.back()["status"], "interrupted");
  const std::vector<std::string> first = finished();
  // The held script ends well only on a pool, where it was released during wrap-up. Otherwise the
  // stop cuts it off, so its Container must not count as finished.
  EXPECT_EQ(std::count(first.begin(), first.end(), "qc_b site-b/day1"), pooled ? 1 : 0) << child.err();
  // A set, because the list counts each Container once however many scripts started in it.
  std::set<std::string> started_in;
  std::size_t started = 0;
  for (const Json& line : lines) {
    if (line["event"] != "script-started") continue;
    ++started;
    started_in.insert(line["container"].get<std::string>());
  }
  const auto last = analysis::last_run_folder(logs);
  ASSERT_TRUE(last);
  const Json list = Json::parse(read_text(*last / ".dorv-run.json"));
  EXPECT_EQ(list["ran"], started) << list.dump();
  EXPECT_EQ(list["containers"], started_in.size()) << list.dump();
  // A script cut off by the stop counts as one that ran but not as a failure, so the count of
  // failed scripts stays 0.
  EXPECT_EQ(list["summary"].get<std::string>().rfind(std::to_string(started) + " scripts ran, 0 failed", 0), 0u)
      << list.dump();
  EXPECT_NE(dorv({"log", "-r", root(), "--log-dir", logs}).out.find(list["summary"].get<std::string>()),
            std::string::npos);

  // What finished does not run again; everything else does.
  Result second = run_fixture({"--changed"});
  EXPECT_EQ(second.status, 0) << second.err;
  std::vector<std::string> both = second.ran;
  // The two lists must together give each script exactly once. One that finished but was not
  // recorded would appear twice, and one recorded without having finished would be missing.
  both.insert(both.end(), first.begin(), first.end());
  EXPECT_EQ(sorted(both), everything) << "second run: " << ::testing::PrintToString(second.ran);
}

// A run killed outright (no stop procedure runs): its list, written at its
// start, does not pass it off as a run of no scripts.
TEST_F(FieldStudy, ARunKilledOutrightDoesNotReadAsOneThatRanNothing) {
  const std::string release = folder.str("release");
  write_script("qc_b",
               "import time\n"
               "deadline = time.time() + 30\n"
               "while not os.path.exists(" +
                   dorv::test::python_text(release) +
                   ") and time.time() < deadline:\n"
                   "    time.sleep(0.02)\n");
  const std::string logs = folder.str("logs");
  ChildRun child({DORV_RUN_FIXTURE, "multithread", "run", "-r", root(), "--log-dir", logs}, folder.path());
  ASSERT_TRUE(dorv::test::eventually([&] {
    const auto started = dorv::test::read_log(folder.path() / "log.txt");
    return std::count(started.begin(), started.end(), "qc_b site-b/day1") == 1;
  }));
  // This signal cannot be caught, so the run gets no chance to complete its list or its summary.
  child.signal(SIGKILL);
  child.wait();
  // The kill reaches the run and not the script it started, which may live on. The file ends its
  // waiting loop.
  std::ofstream(release) << "go";
  const Result shown = dorv({"log", "-r", root(), "--log-dir", logs});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find(analysis::unfinished_run_summary), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find("0 scripts ran"), std::string::npos) << shown.out;
}

// A script killed by a signal, silent on standard error, fails the run on
// every back-end, and is recorded as failed.
TEST_P(OnEachBackEnd, AScriptEndedByASignalFailsTheRun) {
  // Appended after the recorder, so the script has logged its line and then ends by a signal with
  // nothing written to standard error. The run can learn of the failure only from how the process
  // ended.
  write_script("qc_b", "if container == 'site-b/day1':\n    os.kill(os.getpid(), 9)\n");
  const Result result = run_fixture({});
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_NE(status().out.find("site-b/day1: last run failed: "), std::string::npos) << status().out;
}

// The first string of each set is the back-end name and the rest are its options: one script at a
// time, a pool of two, and async. The test of a stopped run takes a set with more than one string
// for a pool, so an option added to another set would change what that test expects.
INSTANTIATE_TEST_SUITE_P(BackEnds, OnEachBackEnd,
                         ::testing::Values(std::vector<std::string>{"multithread"},
                                           std::vector<std::string>{"multithread", "--multithread", "2"},
                                           std::vector<std::string>{"async"}));

// Two recording runs at once would both run what is out of date: the second
// one stops, naming the first, or waits for it with --wait-lock and then
// finds nothing left to do.
TEST_F(FieldStudy, OneRecordingRunAtATime) {
  // The first run cannot finish while this script waits for the release file, so it holds the lock
  // for as long as the test needs it.
  write_script("qc_b",
               "import time\n"
               "while not os.path.exists(os.path.join(root, '..', 'release')):\n"
               "    time.sleep(0.02)\n");
  for (const char* name : {"first", "waiting"}) fs::create_directories(folder.path() / name);
  ChildRun first({DORV_EXE, "run", "-r", root(), "--changed"}, folder.path() / "first");
  // Reads the log without clearing it, since several runs add to it. The helpers that go through
  // dorv() would delete it, so none of them may be called before the final comparison.
  const auto log = [&] { return dorv::test::read_log(folder.path() / "log.txt"); };
  ASSERT_TRUE(dorv::test::eventually([&] {
    const auto lines = log();
    return std::find(lines.begin(), lines.end(), "qc_b site-b/day1") != lines.end();
  }));

  // Forcing does not get past the lock: --force records too, so it is refused just like --changed.
  // The refused runs must start no script, or the final log would have extra lines.
  for (const auto& options : std::vector<std::vector<std::string>>{{"--changed"}, {"--force"}}) {
    std::vector<std::string> args = {DORV_EXE, "run", "-r", root()};
    args.insert(args.end(), options.begin(), options.end());
    ChildRun refused(args, folder.path());
    EXPECT_EQ(refused.wait(), 1);
    EXPECT_EQ(refused.err(),
              "Another recording run is in progress on " + root() + " (pid " + std::to_string(first.pid()) + ").\n");
  }

  ChildRun waiting({DORV_EXE, "run", "-r", root(), "--changed", "--wait-lock"}, folder.path() / "waiting");
  // The message has to be there before the release. Otherwise the first run could be over before
  // this one reached the lock, and the waiting would not be tested.
  ASSERT_TRUE(dorv::test::eventually([&] { return waiting.err().find("Waiting for") != std::string::npos; }));
  // A plain run of one day goes ahead, and records once the lock is free.
  fs::create_directories(folder.path() / "plain");
  // Its root is the day's own folder. Its script runs at once while the first run still holds the
  // lock, and only writing the record has to wait.
  ChildRun plain({DORV_EXE, "run", "-r", root() + "/site-a/day1"}, folder.path() / "plain");
  ASSERT_TRUE(dorv::test::eventually([&] {
    return plain.err().find("to end, to record this run...") != std::string::npos;
  })) << plain.err();
  folder.write("release", "go");
  EXPECT_EQ(first.wait(), 0) << first.err();
  EXPECT_EQ(waiting.wait(), 0) << waiting.err();
  EXPECT_EQ(plain.wait(), 0) << plain.err();
  // The log must hold seven lines: six from the first run and one more for the day of the plain
  // run. The waiting run adds none, because it looks at the state after it has the lock and finds
  // everything done.
  std::vector<std::string> expected = everything;
  expected.push_back("qc_a site-a/day1");
  EXPECT_EQ(sorted(log()), sorted(expected)) << "every script ran once, the plain run's day twice";
  EXPECT_EQ(status().out, "Every Container is up to date: dorv run --changed would run nothing.\n")
      << "the plain run's record did not hide the others'";
}

// A Slurm run's jobs record what they ran and wait for the run lock in
// turn: the run that submits them neither takes the lock (its jobs would
// wait for it forever) nor records. Without sbatch on the PATH a run that
// submits something stops there, one with nothing out of date does not.
TEST_F(FieldStudy, ASlurmRunLeavesTheLockAndTheStateToItsJobs) {
  ASSERT_EQ(run({"--force"}).status, 0);
  // The state as it stands before any Slurm run, to be compared byte for byte at the end.
  const std::string state = read_text(analysis::RunState::file(root()));
  // The test holds the run lock itself until it ends. A Slurm run that needed the lock would be
  // stopped by it, so the success below shows that it does not take it.
  const auto held = analysis::RunLock::try_take(root());
  ASSERT_TRUE(held);
  // The program is env, which sets PATH for the command after it. The run then finds no sbatch,
  // whatever is installed on the machine.
  const auto slurm = [&] {
    return dorv({"PATH=/nonexistent", DORV_EXE, "run", "-r", root(), "--executor", "slurm", "--changed"},
                "/usr/bin/env");
  };
  // Nothing is out of date, so nothing is submitted and the missing sbatch does not matter.
  const Result nothing = slurm();
  EXPECT_EQ(nothing.status, 0) << nothing.err;
  EXPECT_EQ(nothing.err, "");

  edit("project/site-b/day1/readings.csv", "t,v\n1,3\n");
  const Result refused = slurm();
  EXPECT_EQ(refused.status, 1);
  const std::string no_sbatch = "DorvError: Cannot run on Slurm: sbatch was not found on the PATH";
  EXPECT_EQ(refused.err.substr(0, no_sbatch.size()), no_sbatch) << refused.err;
  // The refused run must not have touched the state, since recording is left to the jobs.
  EXPECT_EQ(read_text(analysis::RunState::file(root())), state);
}

// What --changed compares reaches every input: an Asset's data file outside
// its Container (here outside the project), a file in a linked folder (a
// link back up the tree ends there), and a file edited while the
// Container's scripts run.
TEST_F(FieldStudy, ChangedSeesDataOutsideLinkedFoldersAndEditsDuringTheRun) {
  folder.write("ext.csv", "t,v\n1,2\n");
  // The path is relative to the Asset's folder. Going up four levels from project/site-a/day1/raw
  // passes day1, site-a and the project and ends in the folder beside it, where ext.csv lies.
  folder.asset("project/site-a/day1/raw", Json{{"name", "raw"}, {"file", "../../../../ext.csv"}});
  folder.write("shared/data.csv", "t,v\n1,2\n");
  fs::create_directory_symlink(folder.path() / "shared", folder.path() / "project/site-b/day1/linked");
  // This link leads from site-b to the project that contains it. Following it without a check
  // would never end, so the plain success of the next run already tests something.
  fs::create_directory_symlink(folder.path() / "project", folder.path() / "project/site-b/loop");
  ASSERT_EQ(run({"--changed"}).status, 0);
  EXPECT_TRUE(run({"--changed"}).ran.empty());

  edit("ext.csv", "t,v\n1,2\n3,4\n");
  // A file outside the project is named by its absolute path. The one behind the link further down
  // is named by its place in the project, as site-b/day1/linked/data.csv.
  EXPECT_NE(status().out.find("site-a/day1: file changed: " + folder.str("ext.csv")), std::string::npos)
      << status().out;
  EXPECT_EQ(run({"--changed"}).ran, (std::vector<std::string>{"qc_a site-a/day1", "agg site-a", "agg ."}));

  edit("shared/data.csv", "t,v\n5,6\n7,8\n");
  EXPECT_NE(status().out.find("site-b/day1: file changed: site-b/day1/linked/data.csv"), std::string::npos)
      << status().out;
  EXPECT_EQ(run({"--changed"}).ran, (std::vector<std::string>{"qc_b site-b/day1", "agg site-b", "agg ."}));
  EXPECT_TRUE(run({"--changed"}).ran.empty());

  // site-a/day2's QC waits until the test has edited its readings.
  write_script("qc_a",
               "import time\n"
               "if container == 'site-a/day2':\n"
               "    while not os.path.exists(os.path.join(root, '..', 'release')):\n"
               "        time.sleep(0.02)\n");
  // A line left from an earlier run would satisfy the wait below before this run's script had
  // started.
  fs::remove(folder.path() / "log.txt");
  fs::create_directories(folder.path() / "during");
  ChildRun during({DORV_EXE, "run", "-r", root(), "--changed"}, folder.path() / "during");
  ASSERT_TRUE(dorv::test::eventually([&] {
    const auto lines = dorv::test::read_log(folder.path() / "log.txt");
    return std::find(lines.begin(), lines.end(), "qc_a site-a/day2") != lines.end();
  }));
  // The script has started and waits for the release file, so this edit falls between the start
  // and the end of the Container's work.
  edit("project/site-a/day2/readings.csv", "t,v\n9,9\n9,9\n");  // while its script runs
  folder.write("release", "go");
  EXPECT_EQ(during.wait(), 0) << during.err();
  EXPECT_EQ(during.err(),
            "site-a/day2/readings.csv changed while the scripts of site-a/day2 ran, and it is in no Asset a script "
            "made: the next --changed runs site-a/day2 again.\n");
  // The run ended well, but the record must not vouch for the new readings. Only this day and its
  // ancestors run again; site-a/day1 uses the same script and stays settled.
  EXPECT_EQ(run({"--changed"}).ran, (std::vector<std::string>{"qc_a site-a/day2", "agg site-a", "agg ."}));
}

// A script's outputs are part of its Container's result: an Asset it makes
// or remakes, or a plain file it rewrites with the same bytes, is no change
// next time; a plain file it changes (its own input) is, and the run says so.
TEST_F(FieldStudy, WhatAScriptWritesIsPartOfItsResultUnlessItChangesItsInput) {
  // Each code text is added to qc_b, and settles tells whether --changed has nothing left to do
  // after two plain runs. The first case writes the process id into the Asset so that its content
  // can differ from run to run, which shows that a remade Asset counts as a result even when its
  // bytes change.
  const struct {
    const char* what;
    const char* code;
    bool settles;
  } cases[] = {
      {"remakes an Asset", R"(
import dorv
p = dorv.DorvProject()
path = p.add_asset({"name": "summary", "file": "summary.txt"}, "summary", overwrite=True)
open(path, "w").write("summary of " + container + str(os.getpid()))
)",
       true},
      {"rewrites a plain file with the same bytes", R"(
open(os.path.join(os.environ['DORV_CONTAINER_ID'], 'notes.txt'), 'w').write('same')
)",
       true},
      {"appends to its own input", R"(
open(os.path.join(os.environ['DORV_CONTAINER_ID'], 'readings.csv'), 'a').write('3,4\n')
)",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_script("qc_b", c.code);
    // Drops the state of the previous case, so that each case starts without a record. The files
    // the earlier scripts wrote stay in place.
    fs::remove_all(folder.path() / "project/.dorv");
    ASSERT_EQ(run({}).status, 0);
    const Result second = run({});  // every script again, over what the first one wrote
    EXPECT_EQ(second.status, 0) << second.err;
    // The first run creates the outputs and the second writes over them. Only this third one asks
    // what is out of date.
    const Result third = run({"--changed"});
    if (c.settles) {
      EXPECT_TRUE(third.ran.empty()) << status().out;
      EXPECT_EQ(third.err, "");
    } else {
      // The script appends to its own input on each run, so the Container does not settle: it runs
      // again here, changes the file once more and is reported again.
      EXPECT_EQ(third.ran, (std::vector<std::string>{"qc_b site-b/day1", "agg site-b", "agg ."}));
      EXPECT_EQ(third.err,
                "site-b/day1/readings.csv changed while the scripts of site-b/day1 ran, and it is in no Asset a "
                "script made: the next --changed runs site-b/day1 again.\n");
    }
  }
}

// The run's own log folder, even inside the project, is never a change, and
// no Container's name collides with the run's own files.
TEST_F(FieldStudy, LogsInsideTheProjectAndContainersNamedLikeTheRunsFiles) {
  for (const char* name : {"run.json", ".dorv-run.json", "agg.log"}) container(name, {"agg"});
  const std::string logs = folder.str("project/logs");
  Result first = run({"--changed", "--log-dir", logs});
  EXPECT_EQ(first.status, 0) << first.err;
  // Three Containers were added but only two count, which gives 6 + 2 = 8 scripts, as the summary
  // below also says.
  EXPECT_EQ(first.ran.size(), everything.size() + 2) << "a folder named with a dot is no Container";
  Result shown = dorv({"log", "-r", root(), "--log-dir", logs});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("8 scripts ran, 0 failed, 0 skipped in 8 Containers"), std::string::npos) << shown.out;

  Result second = run({"--changed", "--log-dir", logs});
  EXPECT_EQ(second.status, 0) << second.err;
  // The first run has written its logs into the project folder since the state was compared, and
  // they must not show up as added files.
  EXPECT_TRUE(second.ran.empty()) << status().out;
  EXPECT_EQ(status().out, "Every Container is up to date: dorv run --changed would run nothing.\n");
  std::vector<fs::path> runs;
  for (const auto& entry : fs::directory_iterator(logs)) runs.push_back(entry.path());
  // The names begin with the time and end in a counter of fixed width, so sorting them as text
  // puts the first run's folder first.
  std::sort(runs.begin(), runs.end());
  ASSERT_EQ(runs.size(), 2u);
  // The Container agg.log needs a folder of that name at the top of the run's folder, which is
  // where the root's own agg script would put a file called agg.log. The root's log therefore
  // becomes agg-2.log.
  EXPECT_EQ(read_text(runs[0] / "agg.log/agg.log"), "output of agg in agg.log\n");
  EXPECT_EQ(read_text(runs[0] / "run.json/agg.log"), "output of agg in run.json\n");
  EXPECT_EQ(read_text(runs[0] / "agg-2.log"), "output of agg in .\n") << "the root's own log steps aside";
}

// "skipped" is what a failure held back; the scripts of up-to-date Containers
// are counted apart, in the summary line, the run's list and the events.
TEST_F(FieldStudy, KeepGoingSummaryCountsUpToDateApartFromSkipped) {
  ASSERT_EQ(run({"--changed"}).status, 0);
  edit("project/site-a/day1/readings.csv", "bad\n");
  const std::string logs = folder.str("logs"), events = folder.str("events.jsonl");
  Result result = run({"--changed", "--keep-going", "--log-dir", logs, "--events", events});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.ran, (std::vector<std::string>{"qc_a site-a/day1"}));
  // All six scripts are accounted for: 1 ran and failed, 2 ancestors were held back by it, and 3
  // were up to date, namely site-a/day2, site-b/day1 and site-b.
  EXPECT_FALSE(
      core::Regex(R"(\n1 script ran, 1 failed, 2 skipped in 1 Container, 3 up to date, [0-9.]+ s\n$)").search_groups(result.out).empty())
      << result.out;

  const auto last = analysis::last_run_folder(logs);
  ASSERT_TRUE(last);
  const Json list = Json::parse(read_text(*last / ".dorv-run.json"));
  EXPECT_EQ(list["skipped"], 2);
  EXPECT_EQ(list["up_to_date"], 3);
  std::istringstream lines(read_text(events));
  std::string line, ended;
  while (std::getline(lines, line)) ended = line;
  // The loop has kept the last line of the stream, which is the end of the run with its counts.
  const Json end = Json::parse(ended);
  EXPECT_EQ(end["skipped"], 2);
  EXPECT_EQ(end["up_to_date"], 3);
  EXPECT_NE(dorv({"log", "-r", root(), "--log-dir", logs}).out.find("2 skipped in 1 Container, 3 up to date, "),
            std::string::npos);
}

TEST(LogFolderNames, AreTheUtcTimeWithAFixedWidthCounter) {
  // 2026-01-31T12:00:00.700Z
  const auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1769860800700LL));
  // The 700 milliseconds are dropped and not rounded up. Without a counter the name has no suffix.
  EXPECT_EQ(analysis::log_folder_name(time), "2026-01-31T12-00-00Z");
  EXPECT_EQ(analysis::log_folder_name(time, 2), "2026-01-31T12-00-00Z-02");
  // Two digits keep the order as text equal to the order of the runs: 02 sorts before 10, while a
  // plain 2 would sort after it.
  EXPECT_EQ(analysis::log_folder_name(time, 10), "2026-01-31T12-00-00Z-10");
  ProjectFolder folder;
  for (const char* name : {"2026-01-31T12-00-00Z", "2026-01-31T12-00-00Z-02"}) folder.write(name + std::string("/x"), "");
  // The name without a counter and the one with 02 are taken, so the next free one is 03.
  EXPECT_EQ(analysis::new_log_folder(folder.path(), time), folder.path() / "2026-01-31T12-00-00Z-03");
}

// The time zone in force for this process and the `dorv`s it starts.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    // Copied into a string, because the pointer from getenv may no longer be valid once the
    // variable is set anew.
    if (const char* old = std::getenv("TZ")) old_ = old;
    set(zone);
  }
  ~TimeZone() { set(old_ ? old_->c_str() : nullptr); }
  // A null zone removes the variable, which is not the same as setting it to an empty text. The
  // tzset call makes the time functions of this process take up the new value.
  void set(const char* zone) {
    if (zone) setenv("TZ", zone, 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  // Empty if the variable was not set before, so that the destructor removes it again.
  std::optional<std::string> old_;
};

// A run made under a time zone ahead of the next one's is still the earlier run.
TEST_F(FieldStudy, LogShowsTheLastRunWhateverTheTimeZoneOfEachRun) {
  const std::string logs = folder.str("logs");
  std::vector<fs::path> before;
  // In this notation the sign is the reverse of the usual one: -14 is 14 hours ahead of UTC and
  // +12 is 12 hours behind. The first run's local clock is thus 26 hours ahead of the second's,
  // and names in local time would make the earlier run look like the last.
  for (const char* zone : {"AHEAD-14", "BEHIND+12"}) {
    TimeZone in(zone);
    const auto start = std::chrono::system_clock::now();
    // The zone name makes the readings differ in each round, so the second run has the chain of
    // site-b/day1 to do and leaves three scripts up to date.
    edit("project/site-b/day1/readings.csv", std::string("t,v\n") + zone + "\n");
    ASSERT_EQ(run({"--changed", "--log-dir", logs}).status, 0) << zone;
    std::vector<fs::path> runs;
    for (const auto& entry : fs::directory_iterator(logs)) runs.push_back(entry.path());
    ASSERT_EQ(runs.size(), before.size() + 1);
    // Removes the folders of earlier rounds, which leaves the one this run has just made.
    std::erase_if(runs, [&](const fs::path& p) { return std::count(before.begin(), before.end(), p) > 0; });
    const std::string name = runs.at(0).filename().string();
    EXPECT_GE(name, analysis::log_folder_name(start)) << zone;
    // The first 20 characters are the time up to the Z. A counter after it would make the name
    // sort behind the same second without one, so it is cut off for the upper bound.
    EXPECT_LE(name.substr(0, 20), analysis::log_folder_name(std::chrono::system_clock::now())) << zone;
    before.push_back(runs.at(0));
  }
  Result shown = dorv({"log", "-r", root(), "--log-dir", logs});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.rfind("Last run: " + before.back().string() + "\n", 0), 0u) << shown.out;
  EXPECT_NE(shown.out.find("3 scripts ran, 0 failed, 0 skipped in 3 Containers, 3 up to date, "), std::string::npos)
      << shown.out;
}

// The run that started last, by the start its list records; by its name's
// time and counter where the list records none (older versions: local time, "-N").
TEST(LastRunFolder, ByRecordedStartElseByTheName) {
  // Makes the text of a run's list. With a null start the key is left out entirely, which is the
  // case in which the folder's name has to decide.
  const auto list = [](const char* start, const char* summary) {
    Json document = {{"root", "/p"}};
    if (start) document["start"] = start;
    document["summary"] = summary;
    return core::dump_project_json(document);
  };
  const struct {
    std::vector<std::pair<std::string, std::string>> folders;  // (name, its list)
    // The folder expected to win. In the first case the counters are compared as numbers, so 10
    // beats 2 although it sorts before it as text. In the fourth the folder without a counter
    // wins, because its recorded start is 800 milliseconds later than that of the folder with 02.
    const char* last;
  } cases[] = {
      {{{"2026-01-31T12-00-00-2", list(nullptr, "two")}, {"2026-01-31T12-00-00-10", list(nullptr, "ten")}},
       "2026-01-31T12-00-00-10"},
      {{{"2026-01-31T12-00-00Z-02", list(nullptr, "two")}, {"2026-01-31T12-00-00Z-10", list(nullptr, "ten")},
        {"2026-01-31T12-00-00Z", list(nullptr, "one")}},
       "2026-01-31T12-00-00Z-10"},
      // Named under another time zone: the recorded start decides.
      {{{"2026-01-31T23-00-00", list("2026-01-31T10:00:00.000Z", "ahead")},
        {"2026-01-31T11-00-00", list("2026-01-31T11:00:00.000Z", "behind")}},
       "2026-01-31T11-00-00"},
      {{{"2026-01-31T12-00-00Z", list("2026-01-31T12:00:00.900Z", "later")},
        {"2026-01-31T12-00-00Z-02", list("2026-01-31T12:00:00.100Z", "earlier")}},
       "2026-01-31T12-00-00Z"},
      // An older local-time name (this process in UTC) beside a UTC one.
      {{{"2026-01-31T12-00-00", list(nullptr, "old")}, {"2026-01-31T11-30-00Z", list(nullptr, "new")}},
       "2026-01-31T12-00-00"},
      // A folder without a list is no run; one named otherwise sorts first.
      {{{"2026-01-31T12-00-00Z", list(nullptr, "run")}, {"notes", list(nullptr, "other")}},
       "2026-01-31T12-00-00Z"},
  };
  // Names without the Z are read as local time, so the zone must be fixed for the expected order
  // to hold: in UTC, 12-00-00 is later than 11-30-00Z.
  TimeZone utc("UTC0");
  for (const auto& c : cases) {
    ProjectFolder logs;
    for (const auto& [name, text] : c.folders) logs.write(name + "/.dorv-run.json", text);
    // By its name this folder would be the latest of all, so it would win in each case if folders
    // without a list were considered.
    fs::create_directories(logs.path() / "9999-12-31T00-00-00Z");  // no list: not a run
    const auto last = analysis::last_run_folder(logs.path());
    ASSERT_TRUE(last) << c.last;
    EXPECT_EQ(last->filename().string(), c.last);
  }
}

TEST_F(FieldStudy, LogDirWithoutValueGoesUnderTheRoot) {
  // The option stands last with no value after it, and the run has to choose the folder itself.
  Result result = run({"--log-dir"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out + result.err, "");
  // No folder is given here either, so the command must look in the same default place that the
  // run wrote to.
  Result shown = dorv({"log", "-r", root()});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("Last run: " + folder.str("project/.dorv/logs/")), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("6 scripts ran, 0 failed, 0 skipped in 6 Containers"), std::string::npos) << shown.out;
  // With no failure there must be no heading for failed scripts. The search is for the capitalised
  // word, since the summary itself contains it in small letters.
  EXPECT_EQ(shown.out.find("Failed"), std::string::npos) << shown.out;
}

}  // namespace
}  // namespace dorv::cli
