// The concurrent evaluator on in-memory trees with real script processes.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/errors.hpp"
#include "core/regex.hpp"
#include "fake_tree.hpp"
#include "runners/logging.hpp"
#include "runners/output_capture.hpp"
#include "runners/recording_launcher.hpp"
#include "runners/runner_async.hpp"
#include "runners/script_failure.hpp"

namespace dorv::runners::runner_async {
namespace {

using core::Container;
using core::DorvError;
using core::Json;
using core::Regex;
using core::TypeError;

using test::FakeTree;
using test::ScriptEntry;

// GoogleTest builds a new fixture for each test, so the log, the limiter and the hooks set in one
// test do not reach the next. The tree supplies the containers and records what the scripts did.
class ConcurrentRunner : public testing::Test {
 protected:
  // Sets just the two hooks the evaluator requires. Tests add complete or assets_added themselves,
  // after construction and before the evaluation.
  ConcurrentRunner() {
    runner.hooks().get_container = tree.hooks().get_container;
    runner.hooks().get_script_info = tree.hooks().get_script_info;
  }
  // Declared before the runner, so it is destroyed after it and the hooks copied from it stay
  // backed by a live tree.
  FakeTree tree;
  Runner runner;
};

TEST_F(ConcurrentRunner, SubtreesTogetherGroupsInTurnParentLast) {
  // s1 can only end once B's script has started: the subtrees run together.
  tree.add("A", {}, {{"s2", 1}, {"s1", 0, true, tree.wait_for_start("b")}});
  tree.add("B", {}, {{"b", 0, true, "time.sleep(0.2)"}});
  tree.add("R", {"A", "B"}, {{"r", 0}});
  std::vector<std::string> completed;
  runner.hooks().complete = [&] { completed.push_back("c"); };
  runner.eval_tree_sync(tree.id("R"));
  // A position of -1 means the log has no such record. A "timeout b" record would mean that s1
  // gave up waiting, so the subtrees ran one after the other.
  EXPECT_EQ(tree.position("timeout b"), -1);
  // s2 is listed first but has priority 1, so it has to wait until s1 with priority 0 has ended.
  EXPECT_GT(tree.position("start s2"), tree.position("end s1"));
  EXPECT_GT(tree.position("start r"), tree.position("end s2"));
  EXPECT_GT(tree.position("start r"), tree.position("end b"));
  // The complete hook runs once for each container: A, B and R.
  EXPECT_EQ(completed.size(), 3u);
  EXPECT_EQ(runner.running_processes(), 0u);
}

TEST_F(ConcurrentRunner, LowerPriorityFirstThenTheGroupTogether) {
  // a and c wait for each other's start, so running the priority 1 group one script at a time
  // would leave a timeout record. b is listed second yet goes first because its priority is 0. The
  // two disabled scripts have priorities 2 and 3, which covers groups with nothing to run.
  tree.add("C", {},
           {{"a", 1, true, tree.wait_for_start("c")},
            {"b", 0},
            {"c", 1, true, tree.wait_for_start("a")},
            {"off", 2, false},
            {"off2", 3, false}});
  runner.eval_tree_sync(tree.id("C"));
  EXPECT_EQ(tree.started().front(), "b");
  EXPECT_GT(tree.position("start a"), tree.position("end b"));
  EXPECT_EQ(tree.position("timeout a"), -1);
  EXPECT_EQ(tree.position("timeout c"), -1);
  EXPECT_EQ(tree.position("start off"), -1);
  EXPECT_EQ(tree.position("start off2"), -1);
}

// This evaluator decides failure by standard error, not by the exit status: status 3 with no error
// output passes, while status 0 with a warning throws.
TEST_F(ConcurrentRunner, AnyErrorOutputFailsWhateverTheStatus) {
  tree.add("S", {}, {{"status3", 0, true, "sys.exit(3)"}});
  tree.add("W", {}, {{"warns", 0, true, "sys.stderr.write('careful\\n')"}, {"later", 1}});
  EXPECT_NO_THROW(runner.eval_tree_sync(tree.id("S")));
  try {
    runner.eval_tree_sync(tree.id("W"));
    FAIL();
  } catch (const ScriptFailure& failure) {
    EXPECT_EQ(failure.returncode(), 0);
    // The captured error output becomes part of the command text. Of the two newlines after
    // "careful" the script wrote the first and the report added the second. The odd "non-zero exit
    // status 0" follows from failing a script that ended with 0.
    EXPECT_EQ(std::string(failure.what()), "Command '[" + tree.id("W") + "] python \"" + tree.script_path("warns") +
                                               "\"\ncareful\n\n' returned non-zero exit status 0.");
  }
  EXPECT_EQ(tree.position("start later"), -1);
}

TEST_F(ConcurrentRunner, IgnoredFailurePrintsErrorOutputAndLaterGroupsRun) {
  tree.add("C", {}, {{"fails", 0, true, "print('out'); sys.stderr.write('err\\n'); sys.exit(1)"}, {"next", 1}});
  std::vector<std::vector<Json>> reported;
  runner.hooks().assets_added = [&](const std::vector<Json>& values) { reported.push_back(values); };
  testing::internal::CaptureStdout();
  runner.eval_tree_sync(tree.id("C"), Json{{"ignore_errors", true}});
  // "out" is absent because the report carries error output alone. The three newlines are the
  // script's own, the one that closes the command text and the one that ends the printed message.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[" + tree.id("C") + "] python \"" + tree.script_path("fails") + "\"\nerr\n\n\n");
  EXPECT_NE(tree.position("end next"), -1);
  // The hook is called for the failed script too, with an empty list, and then for the next one.
  // The assertion stops the test before reported[0] could be read from an empty vector.
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_TRUE(reported[0].empty());
}

// A and B would normally run side by side, so an overlap of 1 shows that the limit holds across
// the whole tree and not per container. After a successful run the limiter created for it is gone,
// unlike after a failed one.
TEST_F(ConcurrentRunner, OneTaskMeansOneScriptAtATimeAndTheLimiterGoesAfterwards) {
  tree.add("A", {}, {{"a1", 0}, {"a2", 0}});
  tree.add("B", {}, {{"b1", 0}, {"b2", 0}});
  tree.add("R", {"A", "B"}, {{"r", 0}});
  runner.eval_tree_sync(tree.id("R"), Json{{"tasks", 1}});
  EXPECT_EQ(tree.started().size(), 5u);
  EXPECT_EQ(tree.max_overlap(), 1);
  EXPECT_EQ(runner.semaphore(), nullptr);
}

TEST_F(ConcurrentRunner, LimiterRulesAndTaskChecks) {
  tree.add("F", {}, {{"fails", 0, true, "sys.stderr.write('x')"}});
  tree.add("R", {}, {{"r", 0}});
  EXPECT_THROW(runner.eval_tree_sync(tree.id("F"), Json{{"tasks", 2}}), ScriptFailure);
  ASSERT_NE(runner.semaphore(), nullptr);  // a failed evaluation leaves it
  EXPECT_EQ(runner.semaphore()->permits(), 2);
  try {
    // The limiter left by the failed run still counts as set, so a second one is refused instead
    // of replacing it.
    runner.set_semaphore(3);
    FAIL();
  } catch (const DorvError& e) {
    EXPECT_STREQ(e.what(), "Semaphore already set.");
  }
  runner.eval_tree_sync(tree.id("R"), Json{{"tasks", 5}});  // uses the one it finds and keeps it
  EXPECT_EQ(runner.semaphore()->permits(), 2);

  // The first runner still holds a limiter with 2 permits. A fresh one with the same hooks starts
  // without, so the null check after the loop can show that rejected values create none.
  Runner fresh;
  fresh.hooks() = runner.hooks();
  // A boolean is refused although it could pass for 1, and so are numeric text and fractions. Zero
  // has the right type and fails the separate minimum check.
  const std::pair<Json, std::string> cases[] = {
      {true, "Parameter tasks must be None or an integer."},
      {"3", "Parameter tasks must be None or an integer."},
      {1.5, "Parameter tasks must be None or an integer."},
      {0, "Must allow at least one task, provided in tasks parameter."},
  };
  for (const auto& [tasks, message] : cases) {
    try {
      fresh.eval_tree_sync(tree.id("R"), Json{{"tasks", tasks}});
      // ADD_FAILURE records the miss and lets the loop go on to the remaining cases, where FAIL
      // would leave the test.
      ADD_FAILURE() << tasks.dump();
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  EXPECT_EQ(fresh.semaphore(), nullptr);
  EXPECT_EQ(tree.started().size(), 2u);  // fails, r
}

TEST_F(ConcurrentRunner, ScriptEndedByInterruptCancelsItsContainersLaterGroups) {
  // The script sends itself SIGINT, and the sleep merely keeps it alive until the signal takes
  // effect. An end by interrupt counts as cancellation, not failure: "skipped" in the next group
  // does not start and nothing is thrown.
  tree.add(
      "A", {},
      {{"interrupted", 0, true, "import signal\nos.kill(os.getpid(), signal.SIGINT)\ntime.sleep(5)"}, {"skipped", 1}});
  tree.add("R", {"A"}, {{"r", 0}});
  std::vector<std::string> completed;
  runner.hooks().complete = [&] { completed.push_back("c"); };
  EXPECT_NO_THROW(runner.eval_tree_sync(tree.id("R")));
  EXPECT_EQ(tree.position("start skipped"), -1);
  EXPECT_NE(tree.position("end r"), -1);  // the ancestors go on
  // The cancelled container A still reports completion, as does R.
  EXPECT_EQ(completed.size(), 2u);
}

TEST_F(ConcurrentRunner, FailureTerminatesScriptsStillRunningElsewhere) {
  // Waiting for "slow" before writing the error makes sure that the other script is already
  // running when the failure happens.
  tree.add("A", {}, {{"fails", 0, true, tree.wait_for_start("slow") + "sys.stderr.write('boom')"}});
  tree.add("B", {}, {{"slow", 0, true, "time.sleep(60)"}});
  tree.add("R", {"A", "B"}, {{"r", 0}});
  EXPECT_THROW(runner.eval_tree_sync(tree.id("R")), ScriptFailure);
  // The exception leaves the evaluator after the running scripts are gone, so none is counted
  // here. The missing "end slow" record shows that it was stopped and did not sleep out its 60
  // seconds.
  EXPECT_EQ(runner.running_processes(), 0u);
  EXPECT_EQ(tree.position("end slow"), -1);
  EXPECT_EQ(tree.position("start r"), -1);
}

TEST_F(ConcurrentRunner, ScriptsOptionKeepsListedScriptIds) {
  tree.add("A", {}, {{"a", 0}, {"a2", 0}});
  tree.add("R", {"A"}, {{"r", 0}});
  // Entries are matched against script paths, not the short names of the tree. The filter applies
  // in every container of this tree: a is dropped from A, and r is kept in R.
  runner.eval_tree_sync(tree.id("R"), Json{{"scripts", {tree.script_path("a2"), tree.script_path("r")}}});
  EXPECT_EQ(tree.started(), (std::vector<std::string>{"a2", "r"}));
}

TEST_F(ConcurrentRunner, MissingHooksAndUnknownOptionsFailFirst) {
  Runner bare;
  bare.hooks().get_container = runner.hooks().get_container;
  try {
    // The tree has no container "/x". Getting the hook error instead of a lookup error shows that
    // hooks are checked before the container is fetched, and the option check below relies on the
    // same trick.
    bare.eval_tree_sync("/x");
    FAIL();
  } catch (const DorvError& e) {
    EXPECT_STREQ(e.what(), "Required hook get_script_info is not set.");
  }
  try {
    runner.eval_tree_sync("/x", Json{{"multithread", true}});
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "eval_tree_sync() got an unexpected keyword argument 'multithread'");
  }
  try {
    runner.eval_tree_sync(tree.id("missing"));
    FAIL();
  } catch (const DorvError& e) {
    EXPECT_EQ(e.what(), "Could not find Container at " + tree.id("missing") + ".");
  }
}

TEST_F(ConcurrentRunner, VerboseLinesUseTheModuleLogger) {
  tree.add("R", {}, {{"r", 0}});
  configure_logging();
  testing::internal::CaptureStderr();
  runner.eval_tree_sync(tree.id("R"), Json{{"verbose", true}});
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string c = tree.id("R"), s = tree.script_path("r");
  const std::string prefix = "INFO:dorv_core.runners.runner_async:";
  // A position of 0 means the captured output begins with this line, so nothing was logged before
  // it.
  EXPECT_EQ(err.find(prefix + "Running script " + s + " on container " + c + "\n"), 0u) << err;
  // The text between \Q and \E is matched literally, which keeps dots and brackets in the prefix
  // and paths from acting as pattern characters. The elapsed time varies, and its class also
  // admits exponent forms such as 1e-05.
  EXPECT_TRUE(Regex("\n\\Q" + prefix + "[Container " + c + " | Script " + s + "] \\E[0-9.e-]+ s\n").search(err)) << err;
  EXPECT_TRUE(Regex("\n\\Q" + prefix + "[Container " + c + "] \\E[0-9.e-]+ s\n$").search(err)) << err;
}

}  // namespace
}  // namespace dorv::runners::runner_async

// The same evaluator with a recorder in place of processes: order, failure
// and values without real scripts or waiting.
namespace dorv::runners::runner_async {
namespace {

using core::Json;
using test::FakeTree;

class RecordedConcurrentRunner : public testing::Test {
 protected:
  RecordedConcurrentRunner() {
    runner.hooks().get_container = tree.hooks().get_container;
    runner.hooks().get_script_info = tree.hooks().get_script_info;
    runner.set_launcher(launcher);
  }
  // Position of a script in the launch order; -1 when it never started.
  long at(const std::string& name) const {
    const auto ids = launcher->script_ids();
    const auto found = std::find(ids.begin(), ids.end(), tree.script_path(name));
    return found == ids.end() ? -1 : found - ids.begin();
  }
  FakeTree tree;
  // Shared with the runner, so the test can script results before the evaluation and read the
  // recorded launches afterwards.
  std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
  Runner runner;
};

TEST_F(RecordedConcurrentRunner, ChildrenFirstThenGroupsInAscendingPriority) {
  tree.add("R", {"A", "B"}, {{"r", 0}});
  tree.add("A", {"A1"}, {{"a", 0}});
  tree.add("A1", {}, {{"a1", 0}});
  tree.add("B", {}, {{"b1", 1}, {"b0", 0}, {"b2", 1}, {"off", 0, false}});
  std::size_t completed = 0;
  runner.hooks().complete = [&] { ++completed; };
  runner.eval_tree_sync(tree.id("R"));
  ASSERT_EQ(launcher->script_ids().size(), 6u);
  // A's and B's scripts have no fixed order between them, so the checks compare positions within
  // one subtree instead of the whole list.
  EXPECT_LT(at("a1"), at("a"));
  EXPECT_LT(at("b0"), at("b1"));
  EXPECT_EQ(at("b2"), at("b1") + 1);  // one group, started together in association order
  EXPECT_EQ(at("r"), 5);
  EXPECT_EQ(at("off"), -1);
  EXPECT_EQ(completed, 4u);
  EXPECT_TRUE(tree.log().empty());  // no script process ran
  // With no assets_added hook set, the output serves error reports alone and the launch asks for a
  // bounded part of it.
  EXPECT_EQ(launcher->launches().front().keep_output, report_output_keep);
}

TEST_F(RecordedConcurrentRunner, ErrorOutputAloneFailsAndStopsTheContainer) {
  tree.add("W", {}, {{"warns", 0}, {"later", 1}});
  // The fields are the exit status, standard output and standard error, so this is a script that
  // succeeds but prints a warning.
  launcher->set_result(tree.script_path("warns"), ScriptResult{0, "", "careful\n"});
  try {
    runner.eval_tree_sync(tree.id("W"));
    FAIL();
  } catch (const ScriptFailure& failure) {
    EXPECT_EQ(failure.text(), "Command '[" + tree.id("W") + "] python \"" + tree.script_path("warns") +
                                  "\"\ncareful\n\n' returned non-zero exit status 0.");
  }
  EXPECT_EQ(at("later"), -1);
}

TEST_F(RecordedConcurrentRunner, OutputLinesReachAssetsAdded) {
  tree.add("C", {}, {{"values", 0}});
  // The empty line between the two values yields nothing, so three lines become two values.
  launcher->set_result(tree.script_path("values"), ScriptResult{0, "{\"x\": 1}\n\n2\n", ""});
  std::vector<Json> values;
  runner.hooks().assets_added = [&](const std::vector<Json>& added) {
    values.insert(values.end(), added.begin(), added.end());
  };
  runner.eval_tree_sync(tree.id("C"));
  EXPECT_EQ(values, (std::vector<Json>{Json{{"x", 1}}, Json(2)}));
  EXPECT_EQ(launcher->launches().front().keep_output, std::nullopt);  // values need the whole output
}

}  // namespace
}  // namespace dorv::runners::runner_async
