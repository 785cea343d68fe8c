// The Slurm back-end without a cluster: how a tree is cut into jobs, what
// is submitted (through a fake client that plays the controller), the run
// record, and how a failed job's report comes back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "core/errors.hpp"
#include "fake_tree.hpp"
#include "runners/runner_slurm.hpp"
#include "runners/script_failure.hpp"
#include "runners/script_server.hpp"
#include "runners/slurm_client.hpp"
#include "runners/slurm_plan.hpp"
#include "runners/slurm_record.hpp"

namespace dorv::runners {
namespace {

namespace fs = std::filesystem;
using core::Json;
using slurm::PlannedJob;
using slurm::TreeNode;

// A tree from (parent index, own scripts) pairs; node 0 is the root.
std::vector<TreeNode> tree_of(const std::vector<std::pair<int, std::size_t>>& nodes) {
  // The result is the flat form that the planner reads: links between nodes are positions in this
  // vector, not pointers.
  std::vector<TreeNode> tree;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // Ids are `/p/` and the node's number, a form that `describe` relies on when it cuts off three
    // characters.
    tree.push_back(TreeNode{"/p/" + std::to_string(i), nodes[i].second, {}});
    // A parent must be listed before its children, since it is looked up in the vector while that
    // is still growing. The root's -1 adds no link.
    if (nodes[i].first >= 0) tree[nodes[i].first].children.push_back(i);
  }
  return tree;
}

// Root (1 script) > 3 Containers (1 each) > 12 leaves each (1 each): 40 Containers.
std::vector<std::pair<int, std::size_t>> forty() {
  // Index 0 is the root and 1 to 3 are the middle Containers, so the loops below can use `mid` as
  // the parent index. The 4 rows here and 3 times 12 leaves make 40.
  std::vector<std::pair<int, std::size_t>> nodes = {{-1, 1}, {0, 1}, {0, 1}, {0, 1}};
  for (int mid = 1; mid <= 3; ++mid) {
    for (int leaf = 0; leaf < 12; ++leaf) nodes.push_back({mid, 1});
  }
  return nodes;
}

// Writes a plan as one line. `S(1,2) S(3) C(0)<0,1` reads: a subtrees job for nodes 1 and 2,
// another for 3, then a job for the own scripts of node 0 that waits for jobs 0 and 1. Numbers in
// brackets are nodes; those after `<` are positions in the job list.
std::string describe(const std::vector<PlannedJob>& jobs) {
  std::string text;
  for (const auto& job : jobs) {
    text += job.kind == PlannedJob::Kind::container ? "C(" : "S(";
    // The last element is found by its address, not by its value, so the comma does not depend on
    // the ids being different.
    for (const auto& id : job.containers) text += id.substr(3) + (&id == &job.containers.back() ? "" : ",");
    text += ")";
    if (!job.after.empty()) {
      text += "<";
      for (std::size_t k : job.after) text += std::to_string(k) + (k == job.after.back() ? "" : ",");
    }
    text += " ";
  }
  return text;
}

TEST(SlurmPlan, CutsTheTreeIntoJobs) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::size_t>> nodes;
    std::size_t per_job;
    std::string expected;
  };
  // With a bound of 5, 1+2+2 just fits in one job, while three siblings of 2 pack as 2+2 and then
  // 2, since a third would make 6. Node 2 with 3+3 is over the bound and is cut, and nodes 1 and 4
  // still share a job around it. A Container's own scripts are not split: the root with 6 stays
  // one job. Where a cut Container has no scripts, its parent waits directly for the jobs below
  // it.
  const Case cases[] = {
      {"no scripts anywhere: no job", {{-1, 0}, {0, 0}}, 5, ""},
      {"small enough: the whole tree in one job", {{-1, 1}, {0, 2}, {0, 2}}, 5, "S(0) "},
      {"siblings packed up to the bound, parent after them",
       {{-1, 1}, {0, 2}, {0, 2}, {0, 2}},
       5,
       "S(1,2) S(3) C(0)<0,1 "},
      {"a big child is cut further; packing goes on around it",
       {{-1, 1}, {0, 1}, {0, 3}, {2, 3}, {0, 1}},
       5,
       "S(1,4) S(3) C(2)<1 C(0)<0,2 "},
      {"a Container without scripts above the cut has no job",
       {{-1, 1}, {0, 0}, {1, 3}, {1, 3}},
       5,
       "S(2) S(3) C(0)<0,1 "},
      {"subtrees without scripts are left out", {{-1, 6}, {0, 0}, {0, 1}}, 5, "S(2) C(0)<0 "},
      {"one script per job", {{-1, 1}, {0, 1}, {1, 1}}, 1, "S(2) C(1)<0 C(0)<1 "},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(slurm::plan_jobs(tree_of(c.nodes), c.per_job)), c.expected) << c.what;
}

TEST(SlurmPlan, FortyContainersWithFivePerJob) {
  const auto jobs = slurm::plan_jobs(tree_of(forty()), 5);
  // Per middle Container: 12 leaves in jobs of 5, 5 and 2, then its own; then the root.
  ASSERT_EQ(jobs.size(), 13u);
  // Each middle Container takes four positions, three leaf jobs and its own, so the own jobs are
  // at 3, 7 and 11 and the root's is at 12. The root waits for those three alone, as they already
  // wait for the leaves.
  EXPECT_EQ(jobs.back().after, (std::vector<std::size_t>{3, 7, 11}));
  EXPECT_EQ(jobs[3].after, (std::vector<std::size_t>{0, 1, 2}));
  // The sum shows that cutting the tree neither drops a script nor counts one twice.
  std::size_t scripts = 0;
  for (const auto& job : jobs) scripts += job.scripts;
  EXPECT_EQ(scripts, 40u);
  // A bound above the total of 40 gives a single job, and a bound of 0 is refused.
  EXPECT_EQ(slurm::plan_jobs(tree_of(forty()), 50).size(), 1u);
  EXPECT_THROW(slurm::plan_jobs(tree_of(forty()), 0), core::ValueError);
}

TEST(SlurmPlan, TreeCountsTheScriptsTheRunWouldStart) {
  test::FakeTree tree;
  tree.add("R", {"A", "B"}, {{"r1"}, {"off", 0, false}});
  tree.add("A", {}, {{"a1"}, {"a2", 1}});
  tree.add("B", {}, {{"b1"}});
  // Nodes come with the parent first and its children in their listed order: R is 0, A is 1 and B
  // is 2.
  const auto all = slurm::plan_tree(tree.id("R"), tree.hooks(), std::nullopt);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].own_scripts, 1u);  // the script that does not autorun is not counted
  EXPECT_EQ(all[1].own_scripts, 2u);
  EXPECT_EQ(all[0].children, (std::vector<std::size_t>{1, 2}));
  // A selection changes the counts and not the walk, so the sum over all three nodes is the one
  // chosen script.
  const auto chosen = slurm::plan_tree(tree.id("R"), tree.hooks(), std::vector<std::string>{tree.script_path("a2")});
  EXPECT_EQ(chosen[0].own_scripts + chosen[1].own_scripts + chosen[2].own_scripts, 1u);
  // The last argument limits the plan to the Container itself: one node without children, though R
  // has two.
  const auto own = slurm::plan_tree(tree.id("R"), tree.hooks(), std::nullopt, true);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_TRUE(own[0].children.empty());

  // A Container the run leaves out counts nothing, and its subtree is still walked.
  const auto without_a = slurm::plan_tree(tree.id("R"), tree.hooks(), std::nullopt, false,
                                          [&](const std::string& id) { return id != tree.id("A"); });
  ASSERT_EQ(without_a.size(), 3u);
  EXPECT_TRUE(without_a[1].left_out);
  EXPECT_EQ(without_a[1].own_scripts, 0u);
  EXPECT_FALSE(without_a[2].left_out);
  EXPECT_EQ(without_a[2].own_scripts, 1u);
  // Its subtrees jobs pass --changed on; a Container job does not.
  const auto jobs = slurm::plan_jobs(without_a, 1);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].containers, std::vector<std::string>{tree.id("B")});
  EXPECT_TRUE(jobs[0].changed);
  EXPECT_EQ(jobs[1].kind, PlannedJob::Kind::container);
  EXPECT_FALSE(jobs[1].changed);
}

TEST(SlurmWords, SplitAsAShellSplitsWords) {
  // Quotes join the text next to them, so `-J"x y"` is one word, and `''` is a word of its own
  // although it is empty. `$HOME` stays as written: words are split but not expanded.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"  -p short   --time=10 ", {"-p", "short", "--time=10"}},
      {"--comment='two words' -J\"x y\"", {"--comment=two words", "-Jx y"}},
      {"a\\ b '' \"\\\"q\\\"\" $HOME", {"a b", "", "\"q\"", "$HOME"}},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(slurm::split_words(text), words) << text;
  // A quote that is never closed is refused, not taken to run to the end of the text.
  EXPECT_THROW(slurm::split_words("-p 'short"), core::ValueError);
  // A single quote cannot be escaped inside single quotes, so the quoted text is closed, `\'` is
  // added, and the quotes are opened again.
  EXPECT_EQ(slurm::shell_quote("it's"), "'it'\\''s'");
}

// Plays the controller: each poll starts every pending job whose
// dependencies completed and ends it at the next poll; a job that runs a
// Container named in `failing` fails with a failure report in its error file.
class FakeClient final : public slurm::Client {
 public:
  // One job as the controller sees it. `after` and `err_file` are taken from the arguments, so a
  // wrong option shows up as wrong behaviour of the job and not just as a wrong string.
  struct Submitted {
    std::vector<std::string> args;
    std::string script;
    std::string id;
    std::vector<std::string> after;
    std::string err_file;
    std::string state = "PENDING";
    std::string reason = "None";
  };

  void check_available() override {
    if (!available) throw core::DorvError("Cannot run on Slurm: sbatch was not found on the PATH.");
  }

  std::string submit(const std::vector<std::string>& args, const std::string& script_file) override {
    Submitted job;
    job.args = args;
    // The text is read at submission, so the checks do not depend on the file staying there or
    // unchanged.
    std::ifstream in(script_file);
    std::stringstream text;
    text << in.rdbuf();
    job.script = text.str();
    // Ids count up from 100 in the order of submission, so they are unlike the job positions of
    // the plan.
    job.id = std::to_string(100 + jobs.size());
    for (const auto& arg : args) {
      if (arg.starts_with("--dependency=afterok:")) {
        // 21 is the length of `--dependency=afterok:`; what follows is a list of ids separated by
        // colons.
        std::stringstream ids(arg.substr(21));
        for (std::string id; std::getline(ids, id, ':');) job.after.push_back(id);
      }
      if (arg.starts_with("--error=")) {
        job.err_file = arg.substr(8);
        // Slurm puts the job's id in place of `%j`, and so does the fake, since the failure report
        // has to be where the runner will look for it. The argument must contain `%j`, or
        // `replace` throws.
        job.err_file.replace(job.err_file.find("%j"), 2, job.id);
      }
    }
    jobs.push_back(job);
    return job.id;
  }

  std::map<std::string, slurm::JobState> states(const std::vector<std::string>& ids) override {
    ++polls;
    std::map<std::string, Submitted*> by_id;
    // The pointers stay valid because nothing is added to `jobs` during a poll.
    for (auto& job : jobs) by_id[job.id] = &job;
    // Jobs are handled in the order they were submitted, and states change at once. A job that
    // completes early in the loop can therefore start one that depends on it in the same poll, and
    // a cancellation can pass down a whole chain.
    for (auto& job : jobs) {
      if (job.state == "RUNNING") {
        // The name is looked for anywhere in the job's script, so it must not be part of another
        // Container's name.
        const bool fails = std::any_of(failing.begin(), failing.end(), [&](const std::string& name) {
          return job.script.find(name) != std::string::npos;
        });
        job.state = fails ? "FAILED" : "COMPLETED";
        if (fails) {
          // The stream is a temporary and closes at the end of the statement, so the whole report
          // is on disk before the runner sees the state FAILED. The lines before the report
          // imitate a traceback, which the runner has to skip.
          std::ofstream(job.err_file) << "Traceback (most recent call last):\n  File \"dorv\", in run\n"
                                      << "subprocess.CalledProcessError: " << report << "\n";
        }
      } else if (job.state == "PENDING") {
        bool ready = true;
        for (const auto& after : job.after) {
          // `at` throws for an id that was not submitted, which turns a dependency on an unknown
          // job into a test failure.
          const std::string& state = by_id.at(after)->state;
          if (state == "FAILED" || state == "CANCELLED") {
            job.state = "CANCELLED";
            job.reason = "DependencyNeverSatisfied";
          }
          // This also holds for a failed or cancelled dependency, so `ready` cannot turn a job
          // just set to CANCELLED into a running one.
          if (state != "COMPLETED") ready = false;
        }
        if (ready) job.state = "RUNNING";
      }
    }
    std::map<std::string, slurm::JobState> known;
    for (const auto& id : ids) known[id] = slurm::JobState{by_id.at(id)->state, by_id.at(id)->reason};
    return known;
  }

  void cancel(const std::vector<std::string>& ids) override {
    // The ids are just noted; the jobs' states do not change.
    cancelled.insert(cancelled.end(), ids.begin(), ids.end());
  }

  bool available = true;
  std::vector<Submitted> jobs;
  std::vector<std::string> failing;
  std::string report;
  int polls = 0;
  std::vector<std::string> cancelled;
};

// A project of `mids` Containers under the root, each with `leaves` leaves; one script each.
struct Project {
  // Names carry their place: `m1l2` is leaf 2 of middle Container 1, and its script is `s_m1l2`.
  // The tree has 1 + mids * (leaves + 1) Containers, and as many scripts.
  Project(int mids, int leaves) {
    std::vector<std::string> mid_names;
    for (int m = 0; m < mids; ++m) {
      std::vector<std::string> leaf_names;
      for (int l = 0; l < leaves; ++l) {
        leaf_names.push_back("m" + std::to_string(m) + "l" + std::to_string(l));
        tree.add(leaf_names.back(), {}, {{"s_" + leaf_names.back()}});
      }
      mid_names.push_back("m" + std::to_string(m));
      tree.add(mid_names.back(), leaf_names, {{"s_" + mid_names.back()}});
    }
    tree.add("R", mid_names, {{"s_R"}});
  }
  test::FakeTree tree;
};

runner_slurm::Runner runner_for(const Project& project, std::shared_ptr<FakeClient> client) {
  runner_slurm::JobSettings settings;
  // The space in the program's path makes the job scripts depend on correct quoting.
  settings.program = {"/opt/dorv bin/dorv"};
  // An interval of 0 removes the wait between polls; the fake moves on with each poll and not with
  // time.
  settings.poll_interval = std::chrono::milliseconds(0);
  return runner_slurm::Runner(project.tree.hooks(), client, settings);
}

TEST(SlurmRunner, SubmitsEveryJobAfterTheJobsBelowItAndWaitsForThem) {
  // This is the tree of 40 Containers from the plan tests, so the same 13 jobs are expected, now
  // through submission.
  Project project(3, 12);
  auto client = std::make_shared<FakeClient>();
  runner_slurm::SlurmOptions options;
  options.jobs_per_subtree = 5;
  const std::string root = project.tree.id("R");
  const std::string run = runner_for(project, client).eval_tree(root, {}, options);

  ASSERT_EQ(client->jobs.size(), 13u);
  std::set<std::string> earlier;
  for (const auto& job : client->jobs) {
    // A dependency is named by an id that exists only after its job was submitted, so jobs must be
    // sent from the bottom up.
    for (const auto& after : job.after) EXPECT_TRUE(earlier.contains(after)) << job.id;
    earlier.insert(job.id);
    EXPECT_EQ(job.state, "COMPLETED");
    EXPECT_EQ(job.args.front(), "--export=ALL");
    EXPECT_NE(std::find(job.args.begin(), job.args.end(),
                        "--output=" + (fs::path(root) / ".dorv/slurm" / run).string() + "/%j.out"),
              job.args.end());
  }
  const auto& top = client->jobs.back();
  EXPECT_EQ(top.after.size(), 3u);
  EXPECT_NE(std::find(top.args.begin(), top.args.end(), "--kill-on-invalid-dep=yes"), top.args.end());
  // Job names give the Container relative to the root of the run, so the root itself is `.`.
  EXPECT_NE(std::find(top.args.begin(), top.args.end(), "--job-name=dorv:."), top.args.end());
  // `|| status=$?` keeps the exit status for the lines that follow, which still have to run after
  // a failure.
  EXPECT_NE(
      top.script.find("'/opt/dorv bin/dorv' run -r '" + root + "' --this-container-only --record-at-end || status=$?"),
      std::string::npos)
      << top.script;
  // The job's exit status file never follows a link planted under its name.
  {
    // `set -C` makes the shell refuse to overwrite an existing file with `>`. Just the script's
    // end from here on is run, without the `dorv` command.
    const std::size_t from = top.script.find("set -C\n");
    ASSERT_NE(from, std::string::npos) << top.script;
    const fs::path folder = fs::path(root) / ".dorv/slurm" / run;
    const fs::path victim = fs::path(root).parent_path() / "victim.txt";
    { std::ofstream(victim) << "kept"; }
    fs::create_symlink(victim, folder / "77.exit");
    // These two assignments stand for what the skipped part and Slurm would have set: a failed run
    // with status 3 in job 77, the number in the link's name.
    const std::string tail = "status=3\nSLURM_JOB_ID=77\n" + top.script.substr(from);
    const std::string command = "sh -c " + slurm::shell_quote(tail) + " >/dev/null 2>&1";
    // The end of the script must report a failure, and the file behind the link must keep its
    // text.
    EXPECT_NE(std::system(command.c_str()), 0);
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    fs::remove(folder / "77.exit");
  }
  const auto& first = client->jobs.front();
  // The first job holds five leaves: the name shows the first and `+4` the others. The path starts
  // with `..` because the test tree's Containers are all siblings in one folder.
  EXPECT_NE(std::find(first.args.begin(), first.args.end(), "--job-name=dorv:../m0l0+4"), first.args.end());
  EXPECT_EQ(first.script.find("--this-container-only"), std::string::npos);

  // An empty run name finds the run just made, whose name is compared on the next line.
  const slurm::RunRecord record = slurm::read_record(root, "");
  EXPECT_EQ(record.run, run);
  ASSERT_EQ(record.jobs.size(), 13u);
  EXPECT_EQ(record.jobs.back().after, top.after);
  EXPECT_EQ(record.jobs.back().containers, std::vector<std::string>{root});
  for (const auto& job : record.jobs) EXPECT_EQ(job.state, "COMPLETED");
}

TEST(SlurmRunner, JobsRunTheSameSelectionOfScripts) {
  Project project(2, 3);
  auto client = std::make_shared<FakeClient>();
  RunOptions options;
  // Just the root's script is chosen. The leaves then count no scripts, so the whole tree is a
  // single job.
  options.scripts = std::vector<std::string>{project.tree.script_path("s_R")};
  options.ignore_errors = true;
  runner_for(project, client).eval_tree(project.tree.id("R"), options, {});
  ASSERT_EQ(client->jobs.size(), 1u);
  // The selection is passed on as a JSON list in one quoted word, so the job parses the same list
  // of paths.
  EXPECT_NE(
      client->jobs[0].script.find("run -r '" + project.tree.id("R") + "' --scripts '[\"" +
                                  project.tree.script_path("s_R") + "\"]' --ignore-errors --record-at-end || status=$?"),
      std::string::npos)
      << client->jobs[0].script;
}

TEST(SlurmRunner, JobsStartScriptsWarmWhenTheRunDoes) {
  Project project(2, 3);
  auto client = std::make_shared<FakeClient>();
  runner_slurm::JobSettings settings;
  settings.program = {"dorv"};
  settings.poll_interval = std::chrono::milliseconds(0);
  // The arguments are added to the job's command one by one, each quoted, which is why even
  // `'--warm'` is in quotes below.
  settings.run_args = warm_arguments({{"json", "csv"}});
  runner_slurm::Runner(project.tree.hooks(), client, settings).eval_tree(project.tree.id("R"), {}, {});
  ASSERT_EQ(client->jobs.size(), 1u);
  EXPECT_NE(client->jobs[0].script.find("run -r '" + project.tree.id("R") +
                                        "' '--warm' '--preload' 'json,csv' --record-at-end || status=$?"),
            std::string::npos)
      << client->jobs[0].script;
}

// What each job runs: "run -r NAME OPTIONS", Container paths by their names.
std::vector<std::string> job_lines(const Project& project, const FakeClient& client) {
  std::vector<std::string> lines;
  const std::string dir = project.tree.dir().string() + "/";
  for (const auto& job : client.jobs) {
    // The script must contain both markers: without the first, `substr` throws.
    const std::size_t begin = job.script.find("run -r ");
    std::string line = job.script.substr(begin, job.script.find(" || status=$?") - begin);
    // Removes each occurrence of the temporary folder with its slash, so `dir/m1` becomes `m1` and
    // the expected lines can be written without knowing the folder.
    for (std::size_t at; (at = line.find(dir)) != std::string::npos;) line.erase(at, dir.size());
    lines.push_back(line);
  }
  return lines;
}

// Under --changed the run's control says which Containers run: one changed
// leaf puts it and its ancestors out of date, and the rest is not submitted.
TEST(SlurmRunner, ChangedRunsSubmitOnlyWhatIsOutOfDate) {
  const std::set<std::string> changed = {"R", "m1", "m1l1"};
  const std::set<std::string> all = {"R", "m0", "m0l0", "m0l1", "m1", "m1l0", "m1l1", "m2", "m2l0", "m2l1"};
  struct Case {
    const char* what;
    std::set<std::string> out_of_date;
    std::size_t per_job;
    bool this_container_only;
    std::vector<std::string> jobs;
  };
  // Three scripts are out of date: those of R, m1 and m1l1. A bound of 2 takes m1 with its leaf as
  // one job and leaves R for a second; a bound of 50 takes all three together; a bound of 1 gives
  // each its own job. `--changed` goes with subtrees jobs, as these walk over Containers that must
  // be skipped.
  const Case cases[] = {
      {"the changed subtree skips its up-to-date parts; the root's own scripts after it",
       changed,
       2,
       false,
       {"run -r 'm1' --changed --record-at-end", "run -r 'R' --this-container-only --record-at-end"}},
      {"one job for all that is out of date", changed, 50, false, {"run -r 'R' --changed --record-at-end"}},
      {"the changed leaf, then each ancestor's own scripts",
       changed,
       1,
       false,
       {"run -r 'm1l1' --changed --record-at-end", "run -r 'm1' --this-container-only --record-at-end",
        "run -r 'R' --this-container-only --record-at-end"}},
      {"everything up to date: nothing to submit", {}, 2, false, {}},
      {"nothing left out (a plain run): every Container runs", all, 50, false, {"run -r 'R' --record-at-end"}},
      {"the root's own scripts alone", changed, 50, true, {"run -r 'R' --this-container-only --record-at-end"}},
  };
  for (const auto& c : cases) {
    Project project(3, 2);
    auto client = std::make_shared<FakeClient>();
    // A run with nothing to submit does not ask for Slurm.
    client->available = !c.jobs.empty();
    runner_slurm::JobSettings settings;
    settings.program = {"dorv"};
    settings.poll_interval = std::chrono::milliseconds(0);
    settings.this_container_only = c.this_container_only;
    // Container ids are paths, so the last component is compared with the names in the case.
    settings.runs = [&](const std::string& id) { return c.out_of_date.contains(fs::path(id).filename().string()); };
    runner_slurm::SlurmOptions options;
    options.jobs_per_subtree = c.per_job;
    const std::string root = project.tree.id("R");
    // The plan is made without a client and must count the same jobs that `eval_tree` goes on to
    // submit.
    EXPECT_EQ(runner_slurm::Runner::plan(root, project.tree.hooks(), {}, options, settings).size(), c.jobs.size())
        << c.what;
    const std::string run = runner_slurm::Runner(project.tree.hooks(), client, settings).eval_tree(root, {}, options);
    EXPECT_EQ(job_lines(project, *client), c.jobs) << c.what;
    // With nothing to submit there is no run, which the caller sees as an empty run name.
    EXPECT_EQ(run.empty(), c.jobs.empty()) << c.what;
    for (const auto& job : client->jobs) EXPECT_EQ(job.state, "COMPLETED") << c.what;
  }
}

TEST(SlurmRunner, AFailedJobReportsItsScriptFailureAndItsDependantsNeverRun) {
  Project project(2, 3);
  auto client = std::make_shared<FakeClient>();
  // With two leaves per job, m1's third leaf has a job to itself. The failure therefore hits one
  // leaf job, and m1's own job and the root's depend on it.
  client->failing = {"m1l2"};
  // The report has line breaks in it, so reading just the last line of the error file would not
  // give it back whole.
  client->report = "Command '[/p/m1l2] python \"/p/s.py\"\nboom\n' returned non-zero exit status 1.";
  runner_slurm::SlurmOptions options;
  options.jobs_per_subtree = 2;
  try {
    runner_for(project, client).eval_tree(project.tree.id("R"), {}, options);
    FAIL() << "no failure";
  } catch (const ScriptFailure& failure) {
    EXPECT_EQ(failure.text(), client->report);
    EXPECT_EQ(failure.returncode(), 1);
  }
  std::map<std::string, std::string> states;
  for (const auto& job : client->jobs) states[job.script.substr(job.script.find("-r '") + 4, 40)] = job.state;
  // The record is read after the exception: the final states have to be written even when the run
  // ends in a failure.
  const slurm::RunRecord record = slurm::read_record(project.tree.id("R"), "");
  std::size_t cancelled = 0, failed = 0;
  for (const auto& job : record.jobs) {
    // A comparison adds 1 or 0, so each sum counts the jobs in that state.
    cancelled += job.state == "CANCELLED";
    failed += job.state == "FAILED";
  }
  EXPECT_EQ(failed, 1u);
  EXPECT_EQ(cancelled, 2u);  // m1's own job and the root's
  EXPECT_EQ(record.jobs.back().state, "CANCELLED");
}

TEST(SlurmRunner, DetachedRunsReturnAtOnceAndRefusalsComeFirst) {
  Project project(2, 3);
  auto client = std::make_shared<FakeClient>();
  runner_slurm::SlurmOptions options;
  options.detach = true;
  options.jobs_per_subtree = 2;
  testing::internal::CaptureStdout();
  const std::string run = runner_for(project, client).eval_tree(project.tree.id("R"), {}, options);
  // Standard output holds the run's name and nothing else, so a caller can use it as it is.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), run + "\n");
  // No poll means that the run did not wait for a single job, yet the record already lists all of
  // them.
  EXPECT_EQ(client->polls, 0);
  EXPECT_EQ(slurm::read_record(project.tree.id("R"), run).jobs.size(), client->jobs.size());

  Project other(1, 1);
  auto missing = std::make_shared<FakeClient>();
  missing->available = false;
  EXPECT_THROW(runner_for(other, missing).eval_tree(other.tree.id("R"), {}, options), core::DorvError);
  // Availability is checked before anything is written, so a refused run leaves no folder behind.
  EXPECT_FALSE(fs::exists(fs::path(other.tree.id("R")) / ".dorv"));
}

TEST(SlurmRunner, JobFailuresThatAreNotScriptFailures) {
  test::TempFolder root;
  slurm::RunRecord record{"r1", root.path().string(), "", {}};
  fs::create_directories(slurm::run_folder(record.root, "r1"));
  slurm::RecordedJob job{"7", "dorv:a", "subtrees", {"/a"}, 1, {}, ""};
  // A `DorvError:` line gives its own message without the prefix. An empty file, or one with
  // nothing but Slurm's notice, gives a message made of the job's id, name and final state.
  const std::pair<std::string, std::string> cases[] = {
      {"DorvError: Could not find Container at /a.\n", "Could not find Container at /a."},
      {"", "Slurm job 7 (dorv:a) ended TIMEOUT."},
      {"slurmstepd: error: *** JOB 7 CANCELLED ***\n", "Slurm job 7 (dorv:a) ended TIMEOUT."},
  };
  for (const auto& [err, message] : cases) {
    // The rows share one error file, which is rewritten each time.
    test::write_text(slurm::error_file(record, "7"), err);
    try {
      // `job_failure` returns the exception instead of throwing it, so it is thrown here to reach
      // its type and text.
      std::rethrow_exception(runner_slurm::job_failure(record, job, slurm::JobState{"TIMEOUT", "None"}));
    } catch (const core::DorvError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // A run name with a path in it is refused, so it cannot point outside the folder of the runs.
  EXPECT_THROW(slurm::read_record(record.root, "../x"), core::DorvError);
}

// Folder names reach the job scripts: whatever they hold, running a script
// with `sh` runs `dorv` with the exact path and nothing else.
TEST(SlurmRunner, JobScriptsRunNothingThatFolderNamesHold) {
  // Each name would create a file with `pwned` in its name if a shell ran part of it: through a
  // line break, a closing quote, a substitution, or a backslash at the end of a comment line.
  const std::string hostile[] = {
      "nl\ntouch pwned-newline\n", "q'; touch pwned-quote; echo '", "dq\"; touch pwned-dq; echo \"",
      "sub$(touch pwned-subst)",   "tick`touch pwned-tick`",        "cr\rtouch pwned-cr\n#\\\ntouch pwned-backslash",
  };
  test::FakeTree tree;
  std::vector<std::string> names;
  for (std::size_t k = 0; k < std::size(hostile); ++k) {
    // The number keeps the names distinct, and the scripts are called `s0`, `s1` and so on, so no
    // file of the tree itself contains `pwned`.
    names.push_back(hostile[k] + std::to_string(k));
    tree.add(names.back(), {}, {{"s" + std::to_string(k)}});
  }
  tree.add("R", names, {{"s_R"}});
  auto client = std::make_shared<FakeClient>();
  runner_slurm::JobSettings settings;
  // Stands in for `dorv`: writes its arguments, one per NUL-ended record.
  const fs::path args_file = tree.dir() / "args";
  const fs::path recorder = tree.dir() / "record-args";
  // Arguments end in NUL because the names hold line breaks, and NUL is the one character that an
  // argument cannot contain.
  test::write_text(recorder, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done >> " +
                                 slurm::shell_quote(args_file.string()) + "\n");
  fs::permissions(recorder, fs::perms::owner_all);
  settings.program = {recorder.string()};
  settings.poll_interval = std::chrono::milliseconds(0);
  runner_slurm::SlurmOptions options;
  // One script per job gives each name a job of its own, in the order of `names`, with the root's
  // last. The checks below rely on that to match job `k` with its Container.
  options.jobs_per_subtree = 1;
  runner_slurm::Runner(tree.hooks(), client, settings).eval_tree(tree.id("R"), {}, options);
  ASSERT_EQ(client->jobs.size(), std::size(hostile) + 1);

  // The scripts run in this folder, so a file created by a stray command lies inside the tree that
  // is searched at the end.
  const fs::path work = tree.dir() / "work";
  fs::create_directories(work);
  for (std::size_t k = 0; k < client->jobs.size(); ++k) {
    const fs::path script = work / ("job-" + std::to_string(k) + ".sh");
    test::write_text(script, client->jobs[k].script);
    // The recorder appends, so what the previous job wrote has to go first.
    fs::remove(args_file);
    // The job id is set by hand, as no Slurm is there to provide it.
    const std::string command = "cd " + slurm::shell_quote(work.string()) + " && SLURM_JOB_ID=" + std::to_string(k) +
                                " sh " + slurm::shell_quote(script.string()) + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << client->jobs[k].script;
    std::vector<std::string> args;
    std::ifstream in(args_file, std::ios::binary);
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    const std::string container = k < names.size() ? tree.id(names[k]) : tree.id("R");
    std::vector<std::string> expected = {"run", "-r", container};
    // The index after the last name is the root's job, which runs its own scripts alone; the
    // others are subtrees jobs.
    if (k == names.size()) expected.push_back("--this-container-only");
    expected.push_back("--record-at-end");
    EXPECT_EQ(args, expected) << client->jobs[k].script;
  }
  for (const auto& entry : fs::recursive_directory_iterator(tree.dir())) {
    EXPECT_EQ(entry.path().filename().string().find("pwned"), std::string::npos) << entry.path();
  }
  // In a comment line a line break would end the comment and let the rest run as a command, so it
  // is written as `\n`. Backslashes are doubled, which keeps the written form unambiguous.
  EXPECT_EQ(slurm::comment_text("a\nb\\c\x1b"), "a\\nb\\\\c\\x1b");
}

}  // namespace
}  // namespace dorv::runners
