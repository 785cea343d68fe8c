// After each way of running the bundled examples, how much the next
// `dorv run --changed` runs and what `dorv status` says: a successful run
// leaves nothing out of date, whatever its scripts wrote, and a copy of an
// up-to-date project is up to date.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../analysis/run_project.hpp"
#include "../controller/parser_rules.hpp"

namespace dorv::cli {
namespace {

namespace fs = std::filesystem;
using analysis::testing::ChildRun;
using store::testing::ProjectFolder;

// Runs the built program as a child process on real example projects and checks that its state
// settles. The main test takes a table of cases: each gets a freshly made study or demo, an action
// runs or edits it, and the action returns the folder to judge, which may be a copy. That folder
// then goes through status, a changed run, status again and a second changed run, in that order,
// because a run alters what the next status says. The cases share one temporary folder, so the
// loop clears the projects between them.
const std::string up_to_date = "Every Container is up to date: dorv run --changed would run nothing.\n";

class Examples : public ::testing::Test {
 public:
  void SetUp() override {
    // The examples' scripts import the package this build staged, and their
    // set-up calls this build's program.
    const char* path = std::getenv("PATH");
    // This build's folder goes first, so a script that calls `dorv` by name finds this program
    // before an installed one.
    setenv("PATH", (fs::path(DORV_EXE).parent_path().string() + ":" + (path ? path : "")).c_str(), 1);
#ifdef DORV_PYTHON_STAGING
    const char* python_path = std::getenv("PYTHONPATH");
    // The colon is added only when the variable was set, so an unset PYTHONPATH leaves no empty
    // entry behind the staged package.
    setenv("PYTHONPATH",
           (std::string(DORV_PYTHON_STAGING) + (python_path ? ":" + std::string(python_path) : "")).c_str(), 1);
#endif
    // Captured output and the event log go beside the projects, so the test's own files never
    // appear in a project whose state is being judged.
    fs::create_directories(folder.path() / "out");
  }

  struct Outcome {
    int status;
    std::string out;
    std::string err;
  };
  Outcome program(const std::vector<std::string>& args, const fs::path& where) const {
    // The shell takes `where` as $0 and the command as "$@", so arguments with spaces or quotes
    // arrive unsplit. With exec the program replaces the shell and its exit status is the one
    // returned; if cd fails, the command does not start and the shell's failure is returned
    // instead.
    std::vector<std::string> argv = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", where.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildRun child(argv, folder.path() / "out");
    const int status = child.wait();
    return {status, child.out(), child.err()};
  }
  Outcome dorv(std::vector<std::string> args, const fs::path& where) const {
    args.insert(args.begin(), DORV_EXE);
    return program(args, where);
  }

  // The field study as its set-up script makes it (ending with a plain run).
  fs::path field_study() const {
    const fs::path project = folder.path() / "study";
    const Outcome setup =
        program({std::string(DORV_SOURCE_DIR) + "/examples/field-study/setup.sh", project.string()}, folder.path());
    // EXPECT, since ASSERT cannot be used in a function that returns a value: a failed set-up is
    // reported here, and the caller still goes on with the path.
    EXPECT_EQ(setup.status, 0) << setup.err;
    return project;
  }
  fs::path demo() const {
    const fs::path project = folder.path() / "demo";
    // Works on a copy, so runs leave the source tree alone. Unlike the study it comes back without
    // having been run.
    fs::copy(fs::path(DORV_SOURCE_DIR) / "examples/demo", project, fs::copy_options::recursive);
    return project;
  }

  // Scripts that `dorv run --changed` on `project` starts, counted from its events.
  std::size_t changed_run(const fs::path& project) const {
    // Each call names the same file, and the counts rely on a run starting it afresh: if events
    // were appended, the 5 starts of one call would show up again where the next call expects 0.
    const fs::path events = folder.path() / "out" / "events.jsonl";
    const Outcome run = dorv({"run", "-r", project.string(), "--changed", "--events", events.string()}, project);
    EXPECT_EQ(run.status, 0) << run.err;
    std::size_t started = 0;
    for (const auto& line : dorv::test::read_log(events)) {
      if (line.find("\"script-started\"") != std::string::npos) ++started;
    }
    return started;
  }

  ProjectFolder folder;
};

// The temporary stream closes at the end of the statement, so the line is in the file before the
// next child process reads it.
void append(const fs::path& file, const std::string& line) { std::ofstream(file, std::ios::app) << line; }

// The desktop reads the field study, with what its run wrote, as its rules say.
TEST_F(Examples, TheFieldStudyParsesAsTheDesktopReadsIt) {
  const fs::path study = field_study();
  controller::testing::expect_parser_follows_rules(study.string());
  EXPECT_GT(controller::DorvParser::parse_as_project(study.string())->children.size(), 2u);
}

TEST_F(Examples, EveryWayOfRunningSettles) {
  using Action = std::function<fs::path(Examples&, const fs::path&)>;
  // A case that leaves out the last two fields expects a settled project: nothing to run and the
  // up-to-date message. The action returns the folder to check, which need not be the one it was
  // given.
  const struct {
    const char* what;
    bool demo = false;
    Action action;
    std::size_t next = 0;  // scripts the next --changed runs
    std::string status = up_to_date;
  } cases[] = {
      {"set-up's plain run", false, [](Examples&, const fs::path& p) { return p; }},
      {"--changed twice", false,
       [](Examples& t, const fs::path& p) {
         // This is the first of the two changed runs; the loop below makes the second.
         EXPECT_EQ(t.changed_run(p), 0u);
         return p;
       }},
      {"one CSV line appended, then --changed", false,
       [](Examples& t, const fs::path& p) {
         append(p / "north/day-2/Readings/day-2.csv", "2026-06-02T23:00,15.10,60.0\n");
         const Outcome status = t.dorv({"status"}, p);
         // Status is read before the run, which would clear it. One changed file shows as three
         // lines, since each parent is out of date through its child: day, site, study.
         EXPECT_EQ(status.out,
                   "north/day-2: file changed: north/day-2/Readings/day-2.csv\n"
                   "north: child out of date: north/day-2\n"
                   ".: child out of date: north\n");
         EXPECT_EQ(t.changed_run(p), 5u) << "the day's two scripts, its site's, the study's two";
         return p;
       }},
      {"a subtree run from inside the project", false,
       [](Examples& t, const fs::path& p) {
         const Outcome run = t.dorv({"run", "--log-dir"}, p / "north");  // logs in the project's .dorv
         EXPECT_EQ(run.status, 0) << run.err;
         EXPECT_EQ(t.dorv({"status"}, p / "north").out, up_to_date) << "the subtree is recorded in the project";
         EXPECT_FALSE(fs::exists(p / "north/.dorv")) << "no state of its own";
         // Every command takes the current folder by default.
         for (const char* command : {"tree", "check", "log"}) {
           const Outcome shown = t.dorv({command}, p / "north");
           EXPECT_EQ(shown.status, 0) << command << ": " << shown.err;
         }
         return p;
       }},  // its outputs came out the same: the study above has nothing new to read
      {"--this-container-only", false,
       [](Examples& t, const fs::path& p) {
         EXPECT_EQ(t.dorv({"run", "--this-container-only"}, p).status, 0);
         return p;
       }},
      {"--keep-going past a failed QC, then the data mended", false,
       [](Examples& t, const fs::path& p) {
         const fs::path csv = p / "river/day-3/Readings/day-3.csv";
         // Read before the bad line goes in, so the very same bytes can be put back afterwards.
         const std::string good = dorv::test::read_text(csv);
         append(csv, "2026-06-03T23:00,99.0,60.0\n");
         const Outcome run = t.dorv({"run", "--changed", "--keep-going"}, p);
         EXPECT_EQ(run.status, 1);
         EXPECT_NE(run.out.find("1 failed"), std::string::npos) << run.out;
         // The data is now as it was before the failure, yet the day stays out of date because its
         // last run failed. Hence this case expects 5 scripts next and a status that names qc.py
         // rather than a changed file.
         std::ofstream(csv, std::ios::trunc) << good;
         return p;
       },
       5,
       "river/day-3: last run failed: scripts/qc.py\nriver: child out of date: river/day-3\n"
       ".: child out of date: river\n"},
      {"a copy with cp -r", false,
       [](Examples& t, const fs::path& p) {
         // A plain `cp -r` gives the files new modification times, so a copy can only count as up
         // to date if the times alone do not decide it.
         const fs::path copy = p.parent_path() / "copy";
         EXPECT_EQ(t.program({"cp", "-r", p.string(), copy.string()}, p.parent_path()).status, 0);
         return copy;
       }},
      {"a clone with git", false,
       [](Examples& t, const fs::path& p) {
         const fs::path clone = p.parent_path() / "clone";
         // The steps run in order inside the project, which is why the clone's source is `.`. The
         // identity is passed on the command line, so the commit does not depend on the machine's
         // git settings.
         for (const auto& args : std::vector<std::vector<std::string>>{
                  {"git", "init", "-q"},
                  {"git", "add", "-A"},
                  {"git", "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "study"},
                  {"git", "clone", "-q", ".", clone.string()}}) {
           const Outcome step = t.program(args, p);
           EXPECT_EQ(step.status, 0) << step.err;
         }
         return clone;
       }},
      {"the demo's plain run", true,
       [](Examples& t, const fs::path& p) {
         EXPECT_EQ(t.dorv({"run"}, p).status, 0);
         return p;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both are removed whichever the case needs, so no case starts from what an earlier one left;
    // removing a folder that is not there is no error.
    fs::remove_all(folder.path() / "study");
    fs::remove_all(folder.path() / "demo");
    const fs::path project = c.demo ? demo() : field_study();
    const fs::path checked = c.action(*this, project);
    const Outcome status = dorv({"status"}, checked);
    EXPECT_EQ(status.out, c.status);
    // The exit status has to agree with the text: 0 when everything is up to date, 1 when
    // something is listed.
    EXPECT_EQ(status.status, c.status == up_to_date ? 0 : 1);
    EXPECT_EQ(changed_run(checked), c.next);
    EXPECT_EQ(dorv({"status"}, checked).out, up_to_date) << "and after that, nothing";
    EXPECT_EQ(changed_run(checked), 0u);
    fs::remove_all(folder.path() / "copy");
    fs::remove_all(folder.path() / "clone");
  }
}

}  // namespace
}  // namespace dorv::cli
