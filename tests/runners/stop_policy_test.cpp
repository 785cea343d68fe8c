// A stop under the policy that returns: in this process, nothing exits, no
// thread stays behind, and the next run starts afresh. (The policy that
// exits is covered by the `dorv run` process tests.)
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "fake_tree.hpp"
#include "runners/pool_stop.hpp"
#include "runners/runner_async.hpp"
#include "runners/runner_multithread.hpp"
#include "runners/running_scripts.hpp"
#include "runners/stop_policy.hpp"
#include "support/messages.hpp"

namespace dorv::runners::runner_multithread {
namespace {

using core::Json;

std::size_t thread_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Calls `stop` once `record` is in the tree's log.
std::thread stop_when(const test::FakeTree& tree, const std::string& record, int stops = 1) {
  return std::thread([&tree, record, stops] {
    test::eventually([&] { return tree.position(record) != -1; }, std::chrono::seconds(20));
    for (int i = 0; i < stops; ++i) PoolStop::instance().stop(SIGINT);
  });
}

class ReturningStop : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(stop_policy().exits());  // the default for library callers
    set_kill_grace(std::chrono::milliseconds(500));
  }
  void TearDown() override { set_kill_grace(std::chrono::milliseconds(5000)); }

  Runner runner() {
    Runner r;
    r.hooks().get_container = tree.hooks().get_container;
    r.hooks().get_script_info = tree.hooks().get_script_info;
    return r;
  }
  test::FakeTree tree;
};

TEST_F(ReturningStop, PooledRunWrapsUpAndThrowsCancelled) {
  // A runs while B and C queue on a pool of one; the stop cancels them.
  tree.add("A", {}, {{"a", 0, true, "time.sleep(0.5)"}});
  tree.add("B", {}, {{"b", 0}});
  tree.add("C", {}, {{"c", 0}});
  tree.add("R", {"A", "B", "C"}, {{"root", 0}});
  Runner evaluator = runner();
  const std::size_t threads_before = thread_count();
  std::thread stopper = stop_when(tree, "start a");
  EXPECT_THROW(evaluator.eval_tree(tree.id("R"), Json{{"multithread", 1}}), EvaluationCancelled);
  stopper.join();
  EXPECT_NE(tree.position("end a"), -1);  // the running script ended on its own
  EXPECT_EQ(tree.started(), std::vector<std::string>{"a"});
  EXPECT_EQ(thread_count(), threads_before);

  // The next run is not stopped by the earlier request.
  tree.add("S", {}, {{"s", 0}});
  EXPECT_NO_THROW(evaluator.eval_tree(tree.id("S"), Json{{"multithread", 1}}));
  EXPECT_NE(tree.position("end s"), -1);
}

TEST_F(ReturningStop, SequentialRunEndsTheRunningScriptAndThrows) {
  tree.add("A", {}, {{"a", 0, true, "time.sleep(20)"}});
  tree.add("B", {}, {{"b", 0}});
  tree.add("R", {"A", "B"}, {{"root", 0}});
  Runner evaluator = runner();
  const std::size_t threads_before = thread_count();
  std::thread stopper = stop_when(tree, "start a");
  EXPECT_ANY_THROW(evaluator.eval_tree(tree.id("R"), Json{{"ignore_errors", true}}));
  stopper.join();
  EXPECT_EQ(tree.position("end a"), -1);  // interrupted
  EXPECT_EQ(tree.started(), std::vector<std::string>{"a"});
  EXPECT_EQ(thread_count(), threads_before);

  tree.add("S", {}, {{"s", 0}});
  EXPECT_NO_THROW(evaluator.eval_tree(tree.id("S")));
}

TEST_F(ReturningStop, SecondStopEndsTheRunningScriptsOfAPool) {
  tree.add("A", {}, {{"a", 0, true, "import signal\nsignal.signal(signal.SIGINT, signal.SIG_IGN)\ntime.sleep(20)"}});
  tree.add("R", {"A"}, {{"root", 0}});
  Runner evaluator = runner();
  std::thread stopper = stop_when(tree, "start a", 2);
  const auto began = std::chrono::steady_clock::now();
  EXPECT_ANY_THROW(evaluator.eval_tree(tree.id("R"), Json{{"multithread", 2}}));
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(15));
  EXPECT_EQ(tree.position("end a"), -1);
  EXPECT_EQ(tree.position("start root"), -1);
}

// The concurrent evaluator in this process is stopped as the pool is.
void bind_tree(runner_async::Runner& runner, const test::FakeTree& tree) {
  runner.hooks().get_container = tree.hooks().get_container;
  runner.hooks().get_script_info = tree.hooks().get_script_info;
}

TEST_F(ReturningStop, ConcurrentRunLetsItsScriptsEndThenThrowsCancelled) {
  // A runs while B waits for the one task there is; the stop lets A end and starts nothing more.
  tree.add("A", {}, {{"a", 0, true, "time.sleep(0.5)"}});
  tree.add("B", {}, {{"b", 0}});
  tree.add("R", {"A", "B"}, {{"root", 0}});
  runner_async::Runner evaluator;
  bind_tree(evaluator, tree);
  const std::size_t threads_before = thread_count();
  std::thread stopper = stop_when(tree, "start a");
  EXPECT_THROW(evaluator.eval_tree_sync(tree.id("R"), Json{{"tasks", 1}}), EvaluationCancelled);
  stopper.join();
  EXPECT_NE(tree.position("end a"), -1);
  EXPECT_EQ(tree.started(), std::vector<std::string>{"a"});
  EXPECT_EQ(evaluator.running_processes(), 0u);
  EXPECT_EQ(thread_count(), threads_before);

  // Neither the next concurrent run nor a pooled one is stopped by the earlier request.
  tree.add("S", {}, {{"s", 0}});
  EXPECT_NO_THROW(evaluator.eval_tree_sync(tree.id("S"), Json::object()));
  EXPECT_NE(tree.position("end s"), -1);
  tree.add("P", {}, {{"p", 0}});
  Runner pooled = runner();
  EXPECT_NO_THROW(pooled.eval_tree(tree.id("P"), Json{{"multithread", 1}}));
  EXPECT_NE(tree.position("end p"), -1);
}

TEST_F(ReturningStop, SecondStopEndsTheRunningScriptsOfAConcurrentRun) {
  tree.add("A", {}, {{"a", 0, true, "import signal\nsignal.signal(signal.SIGINT, signal.SIG_IGN)\ntime.sleep(20)"}});
  tree.add("B", {}, {{"b", 0, true, "time.sleep(20)"}});
  tree.add("R", {"A", "B"}, {{"root", 0}});
  runner_async::Runner evaluator;
  bind_tree(evaluator, tree);
  std::thread stopper = std::thread([this] {
    test::eventually([&] { return tree.position("start a") != -1 && tree.position("start b") != -1; },
                     std::chrono::seconds(20));
    PoolStop::instance().stop(SIGINT);
    PoolStop::instance().stop(SIGINT);
  });
  EXPECT_THROW(evaluator.eval_tree_sync(tree.id("R"), Json::object()), EvaluationCancelled);
  stopper.join();
  EXPECT_EQ(tree.position("end a"), -1);
  EXPECT_EQ(tree.position("end b"), -1);
  EXPECT_EQ(tree.position("start root"), -1);
  EXPECT_EQ(evaluator.running_processes(), 0u);
}

TEST_F(ReturningStop, AStopWithNothingRunningIsIgnored) {
  PoolStop::instance().stop(SIGINT);
  tree.add("R", {}, {{"r", 0}});
  Runner evaluator = runner();
  EXPECT_NO_THROW(evaluator.eval_tree(tree.id("R"), Json{{"multithread", 1}}));
  EXPECT_NE(tree.position("end r"), -1);
}

}  // namespace
}  // namespace dorv::runners::runner_multithread
