// `dorv run --executor slurm` on the one-node cluster that the test command
// starts (start-cluster.sh, SLURM_CONF in the environment): the files of a
// local run, a failure and its report, cancelling, detached runs and their
// status, how many jobs a tree becomes, and what --changed submits.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../analysis/run_project.hpp"
#include "core/json.hpp"
#include "support/messages.hpp"
#include "support/temp_folder.hpp"

namespace dorv {
namespace {

namespace fs = std::filesystem;
using analysis::testing::ChildRun;
using core::Json;
using test::eventually;
using test::read_text;
using test::TempFolder;
using test::write_text;

// The status is dorv's own exit code: a script that exits with 3 still gives 1 here, and an
// interrupted run gives 130.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Each Container's script writes out.txt: its folder name and, in
// brackets, its children's out.txt, so a parent that ran before a child
// shows in the files.
const char* const writer = R"py(import os
here = os.environ["DORV_CONTAINER_ID"]
kids = sorted(d for d in os.listdir(here) if os.path.isdir(os.path.join(here, d)) and d[0] not in "._" and d != "scripts")
parts = []
for k in kids:
    path = os.path.join(here, k, "out.txt")
    parts.append(open(path).read() if os.path.exists(path) else k + "?")
open(os.path.join(here, "out.txt"), "w").write(os.path.basename(here) + "(" + ",".join(parts) + ")")
)py";

class Project {
 public:
  explicit Project(const fs::path& root) : root_(root) {
    fs::create_directories(root_ / "scripts");
    // A child without an out.txt shows as its name and a question mark: had B not run, the root
    // would write "proj(A(A1()),B?,C(C1(C2())))". A leaf such as A1 writes "A1()".
    write_text(root_ / "scripts" / "writer.py", writer);
  }

  // A Container at `relative` ("" for the root) running `script` (in scripts/).
  void container(const std::string& relative, const std::string& script = "writer") const {
    const fs::path folder = relative.empty() ? root_ : root_ / relative;
    fs::create_directories(folder);
    write_text(folder / "_container.json", Json{{"name", relative}}.dump());
    // A second call for the same folder replaces this file, which is how tests swap in a failing
    // or slow script. The script is named relative to the project root, so two projects in
    // different places hold identical files and can be compared.
    write_text(
        folder / "_scripts.json",
        Json::array({{{"script", "root:/scripts/" + script + ".py"}, {"priority", 0}, {"autorun", true}}}).dump());
  }
  void script(const std::string& name, const std::string& body) const {
    write_text(root_ / "scripts" / (name + ".py"), body);
  }
  std::string str(const std::string& relative = "") const {
    // Joining an empty path would append a slash, and tests search for this string in messages, so
    // the root is returned as it is.
    return (relative.empty() ? root_ : root_ / relative).string();
  }

  // Every file but the run records under .dorv, with its content.
  std::map<std::string, std::string> files() const {
    // Keyed by path relative to the root and sorted by the map, so two projects compare equal
    // wherever they lie and in whatever order the folders are read.
    std::map<std::string, std::string> found;
    for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().filename() == ".dorv") {
        // Skipping the entry alone is not enough: the iterator would still go down into the folder
        // at its next step.
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file()) found[fs::relative(it->path(), root_).string()] = read_text(it->path());
    }
    return found;
  }

 private:
  fs::path root_;
};

class SlurmCluster : public ::testing::Test {
 protected:
  Result dorv(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    if (!env.empty()) {
      // Each insertion goes to the front, so the parts are added last to first. With env
      // {"PATH=/nonexistent"} the result is `/usr/bin/env PATH=/nonexistent`, then the program and
      // its arguments. The change reaches that child and not the test itself.
      args.insert(args.begin(), DORV_EXE);
      args.insert(args.begin(), env.begin(), env.end());
      args.insert(args.begin(), "/usr/bin/env");
    } else {
      args.insert(args.begin(), DORV_EXE);
    }
    // The counter gives each child a folder of its own, so a later run cannot overwrite the output
    // of one that is still being read.
    const fs::path out = outputs.path() / std::to_string(++runs);
    fs::create_directories(out);
    ChildRun child(args, out);
    // A loaded machine starts jobs slowly; a hung run still ends the test.
    const int status = child.wait(std::chrono::minutes(4));
    return {status, child.out(), child.err()};
  }
  // Returns while the child is still running, so that the caller can signal it. The caller must
  // then wait for it before reading the exit status.
  std::unique_ptr<ChildRun> start(std::vector<std::string> args) {
    args.insert(args.begin(), DORV_EXE);
    const fs::path out = outputs.path() / std::to_string(++runs);
    fs::create_directories(out);
    return std::make_unique<ChildRun>(args, out);
  }
  std::string status_of(const Project& project, const std::string& run = "") {
    // `--run` stays last so that it can stand without a value, which asks for the latest run.
    // Leaving it out would ask another question: whether the Containers are up to date.
    std::vector<std::string> args = {"status", "-r", project.str(), "--run"};
    if (!run.empty()) args.push_back(run);
    const Result result = dorv(args);
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }

  TempFolder folder{"dorv-slurm-"};
  // Kept apart from the projects' folder, so that captured output never turns up in
  // Project::files().
  TempFolder outputs{"dorv-slurm-out-"};
  int runs = 0;
};

// R > A > A1, R > B, R > C > C1 > C2.
void small_tree(const Project& project) {
  for (const char* relative : {"", "A", "A/A1", "B", "C", "C/C1", "C/C1/C2"}) project.container(relative);
}

TEST_F(SlurmCluster, AChainOfJobsGivesTheFilesOfALocalRun) {
  // Both roots end in "proj" because the writer puts its folder's name into out.txt; different
  // names would make the files differ.
  const Project local(folder.path() / "local" / "proj"), remote(folder.path() / "slurm" / "proj");
  small_tree(local);
  small_tree(remote);
  const Result here = dorv({"run", "-r", local.str()});
  ASSERT_EQ(here.status, 0) << here.err;
  // With 1 each of the seven Containers gets a job, and with 50 the whole tree fits into one. The
  // order matters, because the status check after the loop looks at the latest run and expects a
  // single job.
  for (const char* per_job : {"1", "50"}) {
    const Result there = dorv({"run", "-r", remote.str(), "--executor", "slurm", "--jobs-per-subtree", per_job});
    ASSERT_EQ(there.status, 0) << there.err;
    EXPECT_EQ(there.err, "");
    EXPECT_EQ(there.out, "");
    EXPECT_EQ(remote.files(), local.files()) << per_job;
    EXPECT_EQ(read_text(remote.str("out.txt")), "proj(A(A1()),B(),C(C1(C2())))");
    // Without this the second round's check of the root could pass on the file the first round
    // left.
    fs::remove(remote.str("out.txt"));
  }
  // Every Container its own job; the latest run is the one-job run.
  EXPECT_NE(status_of(remote).find(": 1 job, 1 completed, 0 running, 0 pending, 0 failed or cancelled"),
            std::string::npos);
}

TEST_F(SlurmCluster, AFailingScriptReportsAsLocallyAndItsDependantsNeverRun) {
  const Project local(folder.path() / "local" / "proj"), remote(folder.path() / "slurm" / "proj");
  for (const Project* project : {&local, &remote}) {
    small_tree(*project);
    project->script("bad", "import sys\nsys.stderr.write('bad luck\\n')\nsys.exit(3)\n");
    // C/C1 sits in the middle of a chain: C2 below it has to run first, and C and the root above
    // it must not run at all.
    project->container("C/C1", "bad");
  }
  const Result here = dorv({"run", "-r", local.str()});
  ASSERT_EQ(here.status, 1);
  const Result there = dorv({"run", "-r", remote.str(), "--executor", "slurm", "--jobs-per-subtree", "1"});
  ASSERT_EQ(there.status, 1) << there.err;
  std::string expected = here.err;
  // The search starts from the beginning each time and still ends, because the remote path does
  // not contain the local one. Everything else in the two reports must be identical.
  for (std::size_t at; (at = expected.find(local.str())) != std::string::npos;) {
    expected.replace(at, local.str().size(), remote.str());
  }
  EXPECT_EQ(there.err, expected);
  // Two empty reports would also be equal, so the script's own words are looked for.
  EXPECT_NE(there.err.find("bad luck"), std::string::npos);
  EXPECT_TRUE(fs::exists(remote.str("C/C1/C2/out.txt")));
  EXPECT_TRUE(fs::exists(remote.str("A/out.txt")));  // another branch runs to its end
  EXPECT_FALSE(fs::exists(remote.str("C/out.txt")));
  EXPECT_FALSE(fs::exists(remote.str("out.txt")));
  const std::string status = status_of(remote);
  // A job is named after its Container's path, with "." for the root. C never ran because C1
  // failed, and the root because C was cancelled in turn, so the reason passes up the chain.
  EXPECT_NE(status.find("FAILED (NonZeroExitCode)  dorv:C/C1\n"), std::string::npos) << status;
  EXPECT_NE(status.find("CANCELLED (DependencyNeverSatisfied)  dorv:C\n"), std::string::npos) << status;
  EXPECT_NE(status.find("CANCELLED (DependencyNeverSatisfied)  dorv:.\n"), std::string::npos) << status;
}

TEST_F(SlurmCluster, InterruptingTheWaitCancelsEveryJobOfTheRun) {
  const Project project(folder.path() / "proj");
  small_tree(project);
  // The marker file tells the test that the job is really running. The sleep is long enough that
  // the job cannot finish by itself while the test waits for the marker.
  project.script("slow",
                 "import os, time\nopen(os.environ['DORV_CONTAINER_ID'] + '/started', 'w').close()\n"
                 "time.sleep(120)\n");
  project.container("B", "slow");
  auto child = start({"run", "-r", project.str(), "--executor", "slurm", "--jobs-per-subtree", "1"});
  // Interrupting earlier could hit dorv before it had submitted anything, and the test would then
  // show nothing about cancelling.
  ASSERT_TRUE(eventually([&] { return fs::exists(project.str("B/started")); }, std::chrono::seconds(60)));
  child->signal(SIGINT);
  // 130 is 128 + 2, the usual status of a program ended by SIGINT.
  EXPECT_EQ(child->wait(std::chrono::minutes(2)), 130);
  EXPECT_NE(child->out().find("Slurm jobs of run"), std::string::npos) << child->out();
  EXPECT_EQ(child->err(), "");
  std::string status;
  EXPECT_TRUE(eventually(
      [&] {
        // Slurm ends jobs a little after the cancel request, and they may pass through COMPLETING
        // on the way, so the status is polled. The lambda writes to the outer variable, which
        // leaves the last text for the failure message and the check below.
        status = status_of(project);
        return status.find("RUNNING") == std::string::npos && status.find("PENDING") == std::string::npos &&
               status.find("COMPLETING") == std::string::npos;
      },
      std::chrono::seconds(60)))
      << status;
  EXPECT_NE(status.find("CANCELLED"), std::string::npos) << status;
  // The root depends on B, so its file would mean that a job had slipped past the cancelling.
  EXPECT_FALSE(fs::exists(project.str("out.txt")));
}

TEST_F(SlurmCluster, DetachedRunsAreFollowedWithStatusAndCancelled) {
  const Project project(folder.path() / "proj");
  small_tree(project);
  const Result submitted =
      dorv({"run", "-r", project.str(), "--executor", "slurm", "--jobs-per-subtree", "2", "--detach"});
  ASSERT_EQ(submitted.status, 0) << submitted.err;
  // The output must be the run's name and a newline, nothing else. If the newline were missing,
  // the name would be the whole text and the next check would fail.
  const std::string run = submitted.out.substr(0, submitted.out.find('\n'));
  ASSERT_EQ(submitted.out, run + "\n");
  std::string status;
  ASSERT_TRUE(eventually(
      [&] {
        status = status_of(project, run);
        // The leading comma matters: "0 running" by itself would also match "10 running".
        return status.find(", 0 running, 0 pending") != std::string::npos;
      },
      std::chrono::seconds(90)))
      << status;
  // At two scripts per job, A with A1 makes one job, B one, and C1 with C2 one. C and the root
  // then each need their own, which gives five.
  EXPECT_EQ(status.substr(0, status.find('\n')),
            "Run " + run + ": 5 jobs, 5 completed, 0 running, 0 pending, 0 failed or cancelled");
  EXPECT_EQ(read_text(project.str("out.txt")), "proj(A(A1()),B(),C(C1(C2())))");
  const Result nothing_left = dorv({"cancel", "-r", project.str(), "--run", run});
  EXPECT_EQ(nothing_left.out, "Cancelled 0 Slurm jobs of run " + run + ".\n");

  project.script("slow", "import time\ntime.sleep(120)\n");
  // With every leaf asleep no parent can start either, so none of the seven jobs can finish before
  // the cancel and the count below is exact.
  for (const char* leaf : {"A/A1", "B", "C/C1/C2"}) project.container(leaf, "slow");
  const Result second =
      dorv({"run", "-r", project.str(), "--executor", "slurm", "--jobs-per-subtree", "1", "--detach"});
  ASSERT_EQ(second.status, 0) << second.err;
  const std::string second_run = second.out.substr(0, second.out.find('\n'));
  const Result cancelled = dorv({"cancel", "-r", project.str()});  // the latest run
  EXPECT_EQ(cancelled.out, "Cancelled 7 Slurm jobs of run " + second_run + ".\n") << cancelled.err;
  EXPECT_TRUE(eventually(
      [&] {
        status = status_of(project);
        return status.find("RUNNING") == std::string::npos && status.find("PENDING") == std::string::npos;
      },
      std::chrono::seconds(60)))
      << status;
  const Result unknown = dorv({"status", "-r", project.str(), "--run", "no-such-run"});
  EXPECT_EQ(unknown.status, 1);
  // Just the start of the message is checked, so what follows the run's name is left open.
  EXPECT_NE(unknown.err.find("DorvError: No Slurm run 'no-such-run' is recorded"), std::string::npos) << unknown.err;
}

TEST_F(SlurmCluster, FortyContainersWithFiveScriptsPerJobBecomeThirteenJobs) {
  const Project project(folder.path() / "proj");
  project.container("");
  for (int mid = 0; mid < 3; ++mid) {
    project.container("m" + std::to_string(mid));
    // One root, three middle Containers and 3 * 12 leaves make 40 scripts.
    for (int leaf = 0; leaf < 12; ++leaf) project.container("m" + std::to_string(mid) + "/l" + std::to_string(leaf));
  }
  const Result result = dorv({"run", "-r", project.str(), "--executor", "slurm", "--jobs-per-subtree", "5"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string status = status_of(project);
  // Twelve leaves at five per job take three jobs, 5 + 5 + 2. With its middle Container each
  // branch needs four, and 3 * 4 plus one for the root is 13. The text is cut from the first colon
  // on, which leaves out the run's name.
  EXPECT_EQ(status.substr(0, status.find('\n')).substr(status.find(':')),
            ": 13 jobs, 13 completed, 0 running, 0 pending, 0 failed or cancelled");
  // Hides the fixture's folder of the same name within this test. Each comparison in the loop adds
  // 0 or 1.
  std::size_t outputs = 0;
  for (const auto& [path, text] : project.files()) outputs += fs::path(path).filename() == "out.txt";
  EXPECT_EQ(outputs, 40u);
}

// After a recorded run, one changed data file puts its Container and those
// above it out of date: --changed submits the subtree that holds them and
// the root's own scripts, each node skips what is up to date, and the jobs
// record what they ran into the project's state.
TEST_F(SlurmCluster, ChangedSubmitsOnlyWhatIsOutOfDateAndTheJobsRecordIt) {
  const Project project(folder.path() / "proj");
  small_tree(project);
  write_text(project.str("C/C1/data.csv"), "t,v\n1,2\n");
  // A local run first, so that there is a recorded state to compare with. The times taken next are
  // the baseline for telling which files are written again.
  const Result first = dorv({"run", "-r", project.str(), "--force"});
  ASSERT_EQ(first.status, 0) << first.err;
  std::map<std::string, fs::file_time_type> before;
  for (const char* relative : {"", "A", "A/A1", "B", "C", "C/C1", "C/C1/C2"}) {
    before[relative] = fs::last_write_time(project.str(relative) + "/out.txt");
  }

  write_text(project.str("C/C1/data.csv"), "t,v\n1,2\n3,4\n");
  const Result changed =
      dorv({"run", "-r", project.str(), "--executor", "slurm", "--changed", "--jobs-per-subtree", "2"});
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_EQ(changed.err, "");
  const std::string status = status_of(project);
  // Three scripts are out of date: C1, C and the root. C's subtree counts as two although it has
  // three Containers, because C2 is up to date, so it fits one job, and the root takes the second.
  EXPECT_NE(status.find(": 2 jobs, 2 completed,"), std::string::npos) << status;
  EXPECT_NE(status.find("COMPLETED  dorv:C\n"), std::string::npos) << status;
  EXPECT_NE(status.find("COMPLETED  dorv:.\n"), std::string::npos) << status;
  // The text starts with "Run ", four characters, and the name runs up to the colon: "Run ab: 2
  // jobs" has its colon at 6, and 6 - 4 = 2 characters are taken.
  const std::string run = status.substr(4, status.find(':') - 4);
  const fs::path jobs = fs::path(project.str()) / ".dorv" / "slurm" / run;
  // Job 1 covers C's subtree and decides on the node what to skip; job 2 is limited to the root,
  // so it does not run the subtrees again. The `|| status=$?` ending keeps a failed command's exit
  // status in a variable.
  EXPECT_NE(read_text(jobs / "job-1.sh").find(" --changed --record-at-end || status=$?"), std::string::npos)
      << read_text(jobs / "job-1.sh");
  EXPECT_NE(read_text(jobs / "job-2.sh").find(" --this-container-only --record-at-end || status=$?"), std::string::npos)
      << read_text(jobs / "job-2.sh");
  for (const char* relative : {"", "C", "C/C1"}) {
    EXPECT_GT(fs::last_write_time(project.str(relative) + "/out.txt"), before[relative]) << relative;
  }
  // The contents would be the same after a second run, so the unchanged write time is what shows
  // that these were left alone.
  for (const char* relative : {"A", "A/A1", "B"}) {
    EXPECT_EQ(fs::last_write_time(project.str(relative) + "/out.txt"), before[relative]) << relative;
  }
  EXPECT_EQ(read_text(project.str("out.txt")), "proj(A(A1()),B(),C(C1(C2())))");

  // The node ran C with --changed against the project's state: C2 was up to date.
  EXPECT_EQ(fs::last_write_time(project.str("C/C1/C2/out.txt")), before["C/C1/C2"]);
  // Each job recorded what it ran.
  const Result after = dorv({"status", "-r", project.str()});
  EXPECT_EQ(after.out, "Every Container is up to date: dorv run --changed would run nothing.\n") << after.err;
}

TEST_F(SlurmCluster, Refusals) {
  const Project project(folder.path() / "proj");
  small_tree(project);
  // A controller nobody answers at.
  std::string conf = read_text(std::getenv("SLURM_CONF"));
  const auto port = conf.find("SlurmctldPort=");
  // Replaces the setting up to the end of its line. If the setting were not found, replace would
  // throw std::out_of_range and fail the test here, and no copy still pointing at the live
  // controller would be used.
  conf.replace(port, conf.find('\n', port) - port, "SlurmctldPort=9");
  write_text(folder.path() / "dead.conf", conf);
  const std::string dead = "SLURM_CONF=" + (folder.path() / "dead.conf").string();
  const struct {
    std::vector<std::string> env;
    std::vector<std::string> args;
    // The beginning of the expected message. Entries that end in a newline pin their line to its
    // end, the others leave the rest open.
    std::string error;
  } cases[] = {
      {{},
       {"--executor", "slurm", "--multithread", "2"},
       "DorvError: --multithread is an option of --executor multithread, not of slurm.\n"},
      {{}, {"--detach"}, "DorvError: --detach is an option of --executor slurm, not of multithread.\n"},
      {{}, {"--executor", "nowhere"}, "DorvError: No evaluator back-end is named 'nowhere'"},
      {{"PATH=/nonexistent"},
       {"--executor", "slurm"},
       "DorvError: Cannot run on Slurm: sbatch was not found on the PATH (is the Slurm client installed?).\n"},
      {{dead}, {"--executor", "slurm"}, "DorvError: Cannot run on Slurm: the controller does not answer"},
  };
  // The cases share one project, so the checks after the loop cover them all.
  for (const auto& c : cases) {
    std::vector<std::string> args = {"run", "-r", project.str()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result result = dorv(args, c.env);
    EXPECT_EQ(result.status, 1) << c.error;
    EXPECT_EQ(result.err.substr(0, c.error.size()), c.error);
  }
  EXPECT_FALSE(fs::exists(project.str("out.txt")));
  // Each refusal must come before anything is run or recorded, so not even the folder for run
  // records may exist.
  EXPECT_FALSE(fs::exists(project.str(".dorv")));
}

}  // namespace
}  // namespace dorv
