// The thread-pool evaluator on in-memory trees with real script processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/errors.hpp"
#include "core/regex.hpp"
#include "fake_tree.hpp"
#include "runners/logging.hpp"
#include "runners/output_capture.hpp"
#include "runners/recording_launcher.hpp"
#include "runners/runner_multithread.hpp"
#include "runners/script_failure.hpp"

namespace dorv::runners::runner_multithread {
namespace {

using core::Container;
using core::DorvError;
using core::Json;
using core::Regex;

using test::FakeTree;
using test::ScriptEntry;

// The hooks taken from `tree` hold a pointer to it, so a runner must not be used after the fixture
// is gone. Runners are locals of the test bodies and end first.
class ThreadPoolRunner : public testing::Test {
 protected:
  Runner runner_with_hooks() {
    Runner runner;
    // The two hooks are assigned one by one, which leaves the runner's other hooks, such as
    // `complete` and `assets_added`, for a test to set.
    runner.hooks().get_container = tree.hooks().get_container;
    runner.hooks().get_script_info = tree.hooks().get_script_info;
    return runner;
  }
  FakeTree tree;
};

TEST_F(ThreadPoolRunner, SequentialRunsSubtreesInOrderOneScriptAtATime) {
  // A Container may name children that are added later: `add` stores just their ids, and they are
  // looked up when the tree is evaluated.
  tree.add("R", {"A", "B"}, {{"r", 0}});
  tree.add("A", {"A1"}, {{"a", 0}});
  tree.add("A1", {}, {{"a1", 0}});
  // `b2` and `b1` share priority 1 and run in the order listed here, after `b0` with priority 0.
  // `off` has autorun false and never starts.
  tree.add("B", {}, {{"b2", 1}, {"b0", 0}, {"b1", 1}, {"off", 0, false}});
  Runner runner = runner_with_hooks();
  std::vector<std::string> completed;
  runner.hooks().complete = [&] { completed.push_back("c"); };
  runner.eval_tree(tree.id("R"));
  EXPECT_EQ(tree.started(), (std::vector<std::string>{"a1", "a", "b0", "b2", "b1", "r"}));
  EXPECT_EQ(tree.max_overlap(), 1);
  // `complete` is called once per Container, not per script: R, A, A1 and B make 4, against 6
  // scripts.
  EXPECT_EQ(completed.size(), 4u);
}

TEST_F(ThreadPoolRunner, FailureIsDecidedByExitStatusAlone) {
  // This script writes to standard error and still exits with 0, so evaluating W must not throw.
  tree.add("W", {}, {{"warns", 0, true, "sys.stderr.write('warning\\n')"}});
  tree.add("F", {}, {{"fails", 0, true, "sys.exit(2)"}, {"later", 1}});
  Runner runner = runner_with_hooks();
  EXPECT_NO_THROW(runner.eval_tree(tree.id("W")));
  try {
    runner.eval_tree(tree.id("F"));
    FAIL();
  } catch (const ScriptFailure& failure) {
    EXPECT_EQ(failure.returncode(), 2);
    const std::string text = failure.what();
    // The command text carries the script's output after its first line. This script printed
    // nothing, which leaves the two newlines before the closing quote.
    EXPECT_EQ(text, "Command '[" + tree.id("F") + "] python \"" + tree.script_path("fails") +
                        "\"\n\n' returned non-zero exit status 2.");
  }
  EXPECT_EQ(tree.position("start later"), -1);
}

TEST_F(ThreadPoolRunner, IgnoredFailurePrintsCombinedOutputAndGoesOn) {
  // The flush puts `out` into the joined output before `err`; buffered, it could arrive after it
  // when the script exits.
  tree.add(
      "C", {},
      {{"fails", 0, true, "print('out'); sys.stdout.flush(); sys.stderr.write('err\\n'); sys.exit(4)"}, {"next", 1}});
  Runner runner = runner_with_hooks();
  std::vector<std::vector<Json>> reported;
  runner.hooks().assets_added = [&](const std::vector<Json>& values) { reported.push_back(values); };
  testing::internal::CaptureStdout();
  runner.eval_tree(tree.id("C"), Json{{"ignore_errors", true}});
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "[" + tree.id("C") + "] python \"" + tree.script_path("fails") + "\"\nout\nerr\n\n\n");
  EXPECT_NE(tree.position("end next"), -1);
  // `assets_added` is called for each of the two scripts, the failed one included, so the first
  // entry belongs to `fails`.
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_TRUE(reported[0].empty());  // nothing after a failure
}

TEST_F(ThreadPoolRunner, PoolRunsChildrenTogetherWithinItsSize) {
  std::vector<std::string> children;
  // Seven children are more than the five scripts that may overlap, so the limit is really put to
  // use.
  for (int i = 1; i <= 7; ++i) {
    const std::string name = "c" + std::to_string(i);
    children.push_back(name);
    // c1 and c2 wait for each other: both must run at once to finish without a timeout.
    std::string body = "time.sleep(0.2)";
    if (i == 1) body = tree.wait_for_start("c2");
    if (i == 2) body = tree.wait_for_start("c1");
    tree.add(name, {}, {{name, 0, true, body}});
  }
  tree.add("R", children, {{"root", 0}});
  Runner runner = runner_with_hooks();
  runner.eval_tree(tree.id("R"), Json{{"multithread", true}});
  EXPECT_LE(tree.max_overlap(), 5);
  // A wait that gives up writes a `timeout` record with the name it waited for. These checks
  // therefore tell a real overlap from two waits that merely ran out.
  EXPECT_EQ(tree.position("timeout c1"), -1);
  EXPECT_EQ(tree.position("timeout c2"), -1);
  EXPECT_EQ(tree.started().size(), 8u);
  EXPECT_EQ(tree.started().back(), "root");
  // The log must end with `start root` and `end root`, so the start is the second line from the
  // end. No child may still be running when the parent starts.
  EXPECT_EQ(tree.position("start root"), static_cast<int>(tree.log().size()) - 2);
}

TEST_F(ThreadPoolRunner, WideDeepTreeOnASmallPoolCompletes) {
  // Depth 3, fan-out 3: 40 Containers waiting on each other through a pool of 2.
  std::vector<std::string> top;
  // The counts are 3 at the top, 9 in the middle and 27 leaves, plus the root. A Container that
  // held its worker while waiting for its children would use up the pool of 2 and hang here.
  for (int i = 0; i < 3; ++i) {
    const std::string a = "n" + std::to_string(i);
    top.push_back(a);
    std::vector<std::string> mid;
    for (int j = 0; j < 3; ++j) {
      const std::string b = a + std::to_string(j);
      mid.push_back(b);
      std::vector<std::string> leaves;
      for (int k = 0; k < 3; ++k) {
        leaves.push_back(b + std::to_string(k));
        tree.add(leaves.back(), {});
      }
      tree.add(b, leaves);
    }
    // Scripts exist just at this level and at the root, so four processes are enough to check the
    // order while all 40 Containers pass through the pool.
    tree.add(a, mid, {{a, 0}});
  }
  tree.add("R", top, {{"root", 0}});
  Runner runner = runner_with_hooks();
  // Atomic because `complete` may be called from several pool threads at once.
  std::atomic<int> completed{0};
  runner.hooks().complete = [&] { ++completed; };
  runner.eval_tree(tree.id("R"), Json{{"multithread", 2}});
  EXPECT_EQ(completed.load(), 40);
  EXPECT_LE(tree.max_overlap(), 2);
  EXPECT_EQ(tree.started().back(), "root");
}

TEST_F(ThreadPoolRunner, PooledFailureWaitsForSiblingsThenSkipsTheParent) {
  // With two workers, A fails while B still sleeps and C may still be waiting for a worker. Both
  // siblings must nevertheless finish before the failure is thrown.
  tree.add("A", {}, {{"a", 0, true, "sys.exit(3)"}});
  tree.add("B", {}, {{"b", 0, true, "time.sleep(0.3)"}});
  tree.add("C", {}, {{"c", 0}});
  tree.add("R", {"A", "B", "C"}, {{"root", 0}});
  Runner runner = runner_with_hooks();
  try {
    runner.eval_tree(tree.id("R"), Json{{"multithread", 2}});
    FAIL();
  } catch (const ScriptFailure& failure) {
    EXPECT_EQ(failure.returncode(), 3);
    EXPECT_NE(failure.cmd().find(tree.script_path("a")), std::string::npos);
  }
  EXPECT_NE(tree.position("end b"), -1);
  EXPECT_NE(tree.position("end c"), -1);
  EXPECT_EQ(tree.position("start root"), -1);
}

TEST_F(ThreadPoolRunner, OptionChecksAndMissingHooks) {
  tree.add("R", {}, {{"r", 0}});
  Runner runner = runner_with_hooks();
  struct Case {
    Json options;
    std::string message;
  };
  // Two choices that evaluate to true are refused as a pair before either is looked at alone. A
  // lone `multiprocess` of 0 is refused as well, so being present is enough there, and a
  // `multithread` of 0 gets as far as the check on the number of workers.
  const Case cases[] = {
      {{{"multithread", true}, {"asynchronous", true}},
       "Invalid evaluation choice. Only one of multithread, asynchronous, or multiprocess can evaluate to "
       "True."},
      {{{"multithread", 2}, {"multiprocess", 1}},
       "Invalid evaluation choice. Only one of multithread, asynchronous, or multiprocess can evaluate to "
       "True."},
      {{{"asynchronous", true}}, "Asynchronous evaluation is not yet implemented."},
      {{{"multiprocess", 0}}, "Multiprocess evaluation is not yet implemented."},
      {{{"multiprocess", true}}, "Multiprocess evaluation is not yet implemented."},
      {{{"multithread", 0}}, "max_workers must be greater than 0"},
      {{{"tasks", 2}}, "eval_tree() got an unexpected keyword argument 'tasks'"},
  };
  for (const auto& c : cases) {
    // The rows end in different exception types, so the common base is caught and just the text is
    // compared.
    try {
      runner.eval_tree(tree.id("R"), c.options);
      ADD_FAILURE() << c.options.dump();
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), c.message) << c.options.dump();
    }
  }
  // Every refusal above comes before any script is started.
  EXPECT_EQ(tree.position("start r"), -1);

  Runner bare;
  try {
    bare.eval_tree(tree.id("R"));
    FAIL();
  } catch (const DorvError& e) {
    EXPECT_STREQ(e.what(), "Required hook get_container is not set.");
  }
}

TEST_F(ThreadPoolRunner, ScriptsOptionComparesTheScriptValue) {
  tree.add("R", {}, {{"a", 0}, {"b", 0}});
  Runner runner = runner_with_hooks();
  // The option lists script values as the Container stores them, here full paths. The bare name
  // `b` is what the log shows, not what is matched.
  runner.eval_tree(tree.id("R"), Json{{"scripts", {tree.script_path("b")}}});
  EXPECT_EQ(tree.started(), std::vector<std::string>{"b"});
}

TEST_F(ThreadPoolRunner, VerboseLinesUseTheRootLogger) {
  tree.add("R", {}, {{"r", 0}});
  Runner runner = runner_with_hooks();
  configure_logging();
  testing::internal::CaptureStderr();
  runner.eval_tree(tree.id("R"), Json{{"verbose", true}});
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string c = tree.id("R"), s = tree.script_path("r");
  // Position 0 means that this line comes first, with nothing written before it.
  EXPECT_EQ(err.find("INFO:root:Running script " + s + " on container " + c + "\n"), 0u) << err;
  // `\Q...\E` takes the paths literally, so their dots and other signs are not read as pattern.
  // The number class allows `e` and `-` because a very short time may be printed with an exponent.
  const Regex script_line("\nINFO:root:\\[Container \\Q" + c + "\\E \\| Script \\Q" + s + "\\E \\] [0-9.e-]+ s\n");
  // The final `$` makes the Container's line the last one, after the lines of its scripts.
  const Regex container_line("\nINFO:root:\\[Container \\Q" + c + "\\E\\] [0-9.e-]+ s\n$");
  EXPECT_TRUE(script_line.search(err)) << err;
  EXPECT_TRUE(container_line.search(err)) << err;
}

TEST_F(ThreadPoolRunner, VerboseLinesShowControlCharactersEscaped) {
  // The name becomes part of a real file name, so the path that is logged holds the raw escape and
  // bell characters.
  tree.add("R", {}, {{"r\x1b]0;title\x07", 0}});
  Runner runner = runner_with_hooks();
  configure_logging();
  testing::internal::CaptureStderr();
  runner.eval_tree(tree.id("R"), Json{{"verbose", true}});
  const std::string err = testing::internal::GetCapturedStderr();
  // The raw character must be gone altogether; the next check wants it spelled as the four
  // characters `\x1b`.
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
  EXPECT_NE(err.find("INFO:root:Running script " + tree.dir().string() + "/r\\x1b]0;title\\x07.py on container"),
            std::string::npos)
      << err;
}

}  // namespace
}  // namespace dorv::runners::runner_multithread

// The same evaluator with a recorder in place of processes: order and
// failure handling without real scripts or waiting.
namespace dorv::runners::runner_multithread {
namespace {

using core::Json;
using test::FakeTree;

// Tree and launcher both belong to the fixture. The runner shares ownership of the launcher, so a
// test can prepare results before the run and read the launches after it.
class RecordedThreadPoolRunner : public testing::Test {
 protected:
  Runner recorded_runner() {
    Runner runner;
    runner.hooks().get_container = tree.hooks().get_container;
    runner.hooks().get_script_info = tree.hooks().get_script_info;
    runner.set_launcher(launcher);
    return runner;
  }
  // The tree's hook returns a script's path as its id, so expected names have to be turned into
  // paths before they are compared with the recorded ids.
  std::vector<std::string> paths(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (const auto& name : names) out.push_back(tree.script_path(name));
    return out;
  }
  FakeTree tree;
  std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
};

TEST_F(RecordedThreadPoolRunner, SequentialOrderIsChildrenFirstThenAscendingPriority) {
  tree.add("R", {"A", "B"}, {{"r", 0}});
  tree.add("A", {"A1"}, {{"a", 0}});
  tree.add("A1", {}, {{"a1", 0}});
  tree.add("B", {}, {{"b2", 1}, {"b0", 0}, {"b1", 1}, {"off", 0, false}});
  Runner runner = recorded_runner();
  runner.eval_tree(tree.id("R"));
  EXPECT_EQ(launcher->script_ids(), paths({"a1", "a", "b0", "b2", "b1", "r"}));
  EXPECT_TRUE(tree.log().empty());  // no script process ran
  const auto launches = launcher->launches();
  // Children go first, so the first launch is that of the deepest Container, A1, and not of the
  // root that was asked for.
  EXPECT_EQ(launches[0].container_id, tree.id("A1"));
  EXPECT_NE(std::find(launches[0].env.begin(), launches[0].env.end(), "DORV_CONTAINER_ID=" + tree.id("A1")),
            launches[0].env.end());
  // No `assets_added` hook is set here, so a launch needs to keep no more output than a failure
  // report shows.
  EXPECT_EQ(launches[0].keep_output, report_output_keep);
}

TEST_F(RecordedThreadPoolRunner, NonZeroStatusFailsWithItsReportAndStopsTheContainer) {
  tree.add("F", {}, {{"fails", 0}, {"later", 1}});
  // The result is keyed by script id and holds the status, the joined output and a separate error
  // text. That output must turn up unchanged inside the failure's text.
  launcher->set_result(tree.script_path("fails"), ScriptResult{2, "out\nerr\n", ""});
  Runner runner = recorded_runner();
  try {
    runner.eval_tree(tree.id("F"));
    FAIL();
  } catch (const ScriptFailure& failure) {
    EXPECT_EQ(failure.text(), "Command '[" + tree.id("F") + "] python \"" + tree.script_path("fails") +
                                  "\"\nout\nerr\n\n' returned non-zero exit status 2.");
  }
  EXPECT_EQ(launcher->script_ids(), paths({"fails"}));
}

TEST_F(RecordedThreadPoolRunner, PooledRunEndsChildrenBeforeTheParentAndReportsValues) {
  tree.add("R", {"A", "B", "C"}, {{"root", 0}});
  for (const char* name : {"A", "B", "C"}) tree.add(name, {}, {{std::string(name) + "0", 0}});
  // Each line of output is read as one JSON value and the empty line is passed over, which gives
  // `{"x": 1}` and `2`.
  launcher->set_result(tree.script_path("A0"), ScriptResult{0, "{\"x\": 1}\n\n2\n", ""});
  Runner runner = recorded_runner();
  std::mutex mutex;
  std::vector<Json> values;
  runner.hooks().assets_added = [&](const std::vector<Json>& added) {
    // The hook may be called from pool threads at the same time, so the shared vector needs the
    // lock.
    std::lock_guard<std::mutex> lock(mutex);
    values.insert(values.end(), added.begin(), added.end());
  };
  runner.eval_tree(tree.id("R"), Json{{"multithread", 2}});
  const auto ids = launcher->script_ids();
  ASSERT_EQ(ids.size(), 4u);
  // The order among the three children is left open, as two workers may take them in any order;
  // just the parent's place is fixed.
  EXPECT_EQ(ids.back(), tree.script_path("root"));
  EXPECT_EQ(values, (std::vector<Json>{Json{{"x", 1}}, Json(2)}));
  EXPECT_EQ(launcher->launches().front().keep_output, std::nullopt);  // values need the whole output
}

}  // namespace
}  // namespace dorv::runners::runner_multithread
