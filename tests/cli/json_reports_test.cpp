// `--json` on the commands that report: each document parsed and checked for
// the fields the README documents, and errors said as one JSON object on
// standard error with the exit status of the plain error.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../store/project_fixture.hpp"
#include "core/json.hpp"
#include "dorv_in_process.hpp"
#include "runners/slurm_client.hpp"
#include "runners/slurm_record.hpp"

namespace dorv::cli {
namespace {

namespace fs = std::filesystem;
namespace sl = runners::slurm;
using core::Json;
using store::testing::ProjectFolder;
using testing::dorv;
using testing::Outcome;

// Knows job 11 as running and has forgotten job 12; cancels what it is asked to.
class StaticClient final : public sl::Client {
 public:
  // Succeeds without looking for Slurm, so the job commands can go on to the canned answers below
  // on a machine that has none.
  void check_available() override {}
  std::string submit(const std::vector<std::string>&, const std::string&) override { return "0"; }
  // Ignores the ids it is asked about. Leaving job 12 out of the map means its state can come only
  // from the run record.
  std::map<std::string, sl::JobState> states(const std::vector<std::string>&) override {
    return {{"11", {"RUNNING", "None"}}};
  }
  // Overwrites instead of appending, so after several calls only the last list of ids would
  // remain.
  void cancel(const std::vector<std::string>& ids) override { cancelled = ids; }
  std::vector<std::string> cancelled;
};

// Lists keys in the order the object yields them, so a comparison pins field order as well as
// field names. The expected lists are not alphabetical, so this relies on Json keeping keys in
// document order.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// GoogleTest builds a new fixture for each test, so folder, run and client are fresh per test, but
// all cases inside one test share them.
class JsonReports : public ::testing::Test {
 protected:
  // study/ with a script, study/site/ with an Asset of a data file, and one Slurm run of two jobs.
  void SetUp() override {
    project.container("study", {{"name", "Study"}});
    project.write("study/ok.py", "pass\n");
    project.scripts("study", Json::array({{{"script", "ok.py"}}}));
    project.container("study/site", {{"name", "Site"}});
    project.write("data.csv", "a,b\n");
    // Two bare folders without a container or asset in them: the "make" cases turn existing
    // folders into one, unlike "add" and "new", which name folders that are not there yet.
    fs::create_directories(root("site/kept"));
    fs::create_directories(project.str("plain"));
    sl::RunRecord record;
    record.root = root();
    // The run id is made here, and the record must carry it before write_record; run_id keeps it
    // for comparison with the reports.
    record.run = sl::create_run(root());
    record.created = "2026-06-01T12:00:00";
    // Values follow the order of the job keys in the status report: id, name, kind, containers,
    // scripts, after, state. The state is left empty, so a reported "RUNNING" can only have come
    // from the client.
    record.jobs.push_back({"11", "dorv:site", "subtrees", {root("site")}, 2, {}, ""});
    // Waits on job 11 and is already recorded as finished, which lets it count as completed
    // although the client does not know it.
    record.jobs.push_back({"12", "dorv:.", "container", {root()}, 1, {"11"}, "COMPLETED"});
    sl::write_record(record);
    run_id = record.run;
    sl::set_default_client(client);
  }
  // Takes the fixture's client out of the default slot, so that it does not carry over into the
  // next test.
  void TearDown() override { sl::set_default_client(nullptr); }

  std::string root(const std::string& relative = "") const {
    return relative.empty() ? project.str("study") : project.str("study/" + relative);
  }

  ProjectFolder project;
  std::string run_id;
  // Shared with the default slot, so the test can still read what was cancelled after the commands
  // have run.
  std::shared_ptr<StaticClient> client = std::make_shared<StaticClient>();
};

// The cases run in order on one project, and later ones build on earlier ones: "container add"
// makes the north that "exclude" takes, "scripts add" comes before "scripts remove", and "rename"
// comes after every case that uses site. The first case counts 2 containers only because nothing
// has been added yet.
TEST_F(JsonReports, EachCommandPrintsOneDocumentWithItsDocumentedFields) {
  const std::vector<std::string> edit_fields{"version", "command", "made", "changed"};
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> fields;
    // Runs after the checks common to all cases. The lambdas capture by reference, which holds
    // because the table is used only within the test body.
    std::function<void(const Json&)> check;
  };
  const std::vector<Case> cases{
      {{"check", "-r", root(), "--json"},
       0,
       {"version", "problems", "containers", "assets", "scripts"},
       [](const Json& d) {
         EXPECT_EQ(d["problems"], Json::array());
         EXPECT_EQ(d["containers"], 2);
         EXPECT_EQ(d["scripts"], 1);
       }},
      {{"run", "-r", root(), "--dry-run", "--json", "--scripts", R"(["root:/ok.py", "root:/gone.py"])"},
       0,
       {"version", "containers", "scripts"},
       [&](const Json& d) {
         // Two scripts are named in the selection but only ok.py exists, so the count is 1 and
         // gone.py does not make the command fail.
         EXPECT_EQ(d["scripts"], 1);
         // Finishing order: the child (nothing to run) before the root.
         ASSERT_EQ(d["containers"].size(), 2u);
         EXPECT_EQ(d["containers"][0], Json({{"id", root("site")}, {"groups", Json::array()}}));
         EXPECT_EQ(d["containers"][1]["id"], root());
         // SetUp gives ok.py no priority, so this is the default.
         EXPECT_EQ(d["containers"][1]["groups"][0]["priority"], 0);
         EXPECT_EQ(d["containers"][1]["groups"][0]["scripts"][0],
                   Json({{"script", root() + "/ok.py"}, {"exists", true}}));
       }},
      {{"status", "-r", root(), "--run", "--json"},
       0,
       {"version", "run", "root", "created", "counts", "jobs"},
       [&](const Json& d) {
         EXPECT_EQ(d["run"], run_id);
         // Job 11 is running according to the client and job 12 completed according to the record.
         // States with no jobs are still listed, as 0.
         EXPECT_EQ(d["counts"], Json({{"completed", 1}, {"running", 1}, {"pending", 0}, {"failed_or_cancelled", 0}}));
         EXPECT_EQ(keys_of(d["jobs"][0]), (std::vector<std::string>{"id", "name", "kind", "containers", "scripts",
                                                                    "after", "state", "reason"}));
         EXPECT_EQ(d["jobs"][0]["state"], "RUNNING");
         EXPECT_EQ(d["jobs"][1]["after"], Json::array({"11"}));
       }},
      {{"cancel", "-r", root(), "--json"},
       0,
       {"version", "run", "cancelled"},
       [&](const Json& d) {
         EXPECT_EQ(d["run"], run_id);
         // Job 12 is already completed, so it is left out.
         EXPECT_EQ(d["cancelled"], Json::array({"11"}));
       }},
      {{"container", "add", root(), "north", "--json"},
       0,
       edit_fields,
       [&](const Json& d) {
         EXPECT_EQ(d["command"], "container add");
         EXPECT_EQ(d["made"], Json::array({{{"kind", "container"}, {"id", root("north")}}}));
         EXPECT_EQ(d["changed"], Json::array());
       }},
      {{"container", "make", project.str("plain"), "--json"},
       0,
       edit_fields,
       [&](const Json& d) { EXPECT_EQ(d["made"][0]["id"], project.str("plain")); }},
      {{"new", project.str("other"), "--json"},
       0,
       edit_fields,
       [&](const Json& d) {
         EXPECT_EQ(d["made"][0], Json({{"kind", "container"}, {"id", project.str("other")}}));
       }},
      {{"asset", "add", root("site"), "--file", project.str("data.csv"), "--copy", "--json"},
       0,
       edit_fields,
       [&](const Json& d) {
         EXPECT_EQ(d["command"], "asset add");
         // With --copy the file sits in the asset's own folder, so its relative path is the bare
         // name.
         EXPECT_EQ(d["made"], Json::array({{{"kind", "asset"}, {"id", root("site/data")}, {"file", "data.csv"}}}));
       }},
      {{"asset", "make", root("site/kept"), "--file", project.str("data.csv"), "--json"},
       0,
       edit_fields,
       [&](const Json& d) {
         EXPECT_EQ(d["made"][0]["kind"], "asset");
         // Without --copy the asset points at the original: from study/site/kept, three steps up
         // reach the project folder that holds data.csv.
         EXPECT_EQ(d["made"][0]["file"], "../../../data.csv");
       }},
      {{"scripts", "add", root("site"), root("ok.py"), "--json"},
       0,
       edit_fields,
       [&](const Json& d) {
         EXPECT_EQ(d["command"], "scripts add");
         // Scripts are reported by full path. The next case removes the same script as
         // "root:/ok.py" and still gets the full path back.
         EXPECT_EQ(d["changed"],
                   Json::array({{{"kind", "container"}, {"id", root("site")}, {"scripts", {root("ok.py")}}}}));
       }},
      {{"scripts", "remove", root("site"), "root:/ok.py", "--json"},
       0,
       edit_fields,
       [&](const Json& d) { EXPECT_EQ(d["changed"][0]["scripts"], Json::array({root("ok.py")})); }},
      {{"duplicate", root("site"), "--json"},
       0,
       edit_fields,
       [&](const Json& d) {
         // The name of the copy is not assumed here; the next check takes it from the reported id.
         EXPECT_EQ(d["made"][0]["copy_of"], root("site"));
         EXPECT_TRUE(fs::is_regular_file(d["made"][0]["id"].get<std::string>() + "/_container.json"));
       }},
      {{"exclude", root("north"), "--json"},
       0,
       edit_fields,
       [&](const Json& d) {
         EXPECT_EQ(d["changed"],
                   Json::array({{{"kind", "container"}, {"id", root("north")}, {"excluded", "renamed"}}}));
       }},
      {{"rename", root("site"), "place", "--json"},
       0,
       edit_fields,
       [&](const Json& d) {
         EXPECT_EQ(d["command"], "rename");
         EXPECT_EQ(d["changed"][0],
                   Json({{"kind", "container"}, {"id", root("place")}, {"renamed_from", root("site")}}));
         EXPECT_TRUE(fs::is_regular_file(root("place/_container.json")));
       }},
      // Problems keep the exit status of the plain report.
      {{"check", "-r", root(), "--json", "--scripts", root("gone.py")},
       1,
       {"version", "problems", "containers", "assets", "scripts"},
       [&](const Json& d) {
         ASSERT_EQ(d["problems"].size(), 1u);
         EXPECT_EQ(keys_of(d["problems"][0]), (std::vector<std::string>{"path", "message"}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args[1]);
    const Outcome outcome = dorv(c.args);
    // A fatal check, which ends the whole test at the first wrong status, as later cases depend on
    // what earlier ones changed.
    ASSERT_EQ(outcome.status, c.status) << outcome.err;
    // Parsing throws on text after the document, so standard output must hold exactly one.
    const Json document = Json::parse(outcome.out);
    EXPECT_EQ(keys_of(document), c.fields);
    EXPECT_EQ(document["version"], 1);
    c.check(document);
  }
  EXPECT_EQ(client->cancelled, (std::vector<std::string>{"11"}));
}

TEST_F(JsonReports, LogPassesTheRunsListOnAfterItsFolder) {
  // A real run has to leave a log first; without one, "log" ends with a DorvError, as the error
  // cases below show.
  ASSERT_EQ(dorv({"run", "-r", root(), "--log-dir"}).status, 0);
  const Outcome outcome = dorv({"log", "-r", root(), "--json"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const Json document = Json::parse(outcome.out);
  EXPECT_EQ(keys_of(document), (std::vector<std::string>{"version", "folder", "root", "start", "end", "summary", "ran",
                                                         "failed", "skipped", "up_to_date", "containers", "scripts"}));
  EXPECT_TRUE(fs::is_directory(document["folder"].get<std::string>()));
  EXPECT_EQ(document["ran"], 1);
  EXPECT_EQ(document["scripts"][0]["status"], "succeeded");
  EXPECT_TRUE(fs::is_regular_file(document["scripts"][0]["log"].get<std::string>()));
}

// Neither of these two documents has a "version" field. Without --run, status reports what is out
// of date instead of jobs.
TEST_F(JsonReports, TreeAndStatusKeepTheirDocuments) {
  const Json tree = Json::parse(dorv({"tree", "-r", root(), "--json"}).out);
  EXPECT_EQ(keys_of(tree), (std::vector<std::string>{"containers", "assets"}));
  const Json status = Json::parse(dorv({"status", "-r", root(), "--json"}).out);
  EXPECT_EQ(keys_of(status), (std::vector<std::string>{"out_of_date"}));
}

TEST_F(JsonReports, ErrorsAreOneJsonObjectOnStandardErrorWithThePlainStatus) {
  // The text stops after the colon, so any command that reads this container meets invalid JSON.
  // It stays in place for every case, including those that expect another error.
  project.write("study/broken/_container.json", "{\"name\": ");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string kind;
    // A Json rather than a string, so that null, for errors tied to no file, and a path compare in
    // the same way.
    Json path;
  };
  const std::string broken = root("broken/_container.json");
  const std::vector<Case> cases{
      {{"check", "--no-such-option", "--json"}, 2, "UsageError", nullptr},
      {{"nonsense", "--json"}, 2, "UsageError", nullptr},
      {{"run", "-r", root(), "--json"}, 2, "UsageError", nullptr},  // --json needs --dry-run
      {{"find", "-r", root(), "not json", "--json"}, 2, "UsageError", nullptr},
      {{"scripts", "add", root(), root("ok.py"), "--priority", "high", "--json"}, 2, "UsageError", nullptr},
      {{"tree", "-r", root(), "--json"}, 1, "JSONDecodeError", broken},
      {{"run", "-r", root(), "--dry-run", "--json"}, 1, "JSONDecodeError", broken},
      {{"container", "add", project.str("data.csv"), "x", "--json"}, 1, "DorvError", nullptr},
      {{"log", "-r", root(), "--json"}, 1, "DorvError", nullptr},
      {{"status", "-r", root(), "--run", "no-such-run", "--json"}, 1, "DorvError", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args[1]);
    const Outcome outcome = dorv(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, "");
    // Must come before the newline check: on empty text, find gives npos and size() - 1 wraps to
    // the same value, so that check would pass.
    ASSERT_FALSE(outcome.err.empty());
    // The first newline must be the last character, which means exactly one line, properly ended.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    const Json error = Json::parse(outcome.err);
    EXPECT_EQ(keys_of(error), (std::vector<std::string>{"error", "message", "path"}));
    EXPECT_EQ(error["error"], c.kind) << outcome.err;
    EXPECT_FALSE(error["message"].get<std::string>().empty());
    EXPECT_EQ(error["path"], c.path);
  }
}

}  // namespace
}  // namespace dorv::cli
