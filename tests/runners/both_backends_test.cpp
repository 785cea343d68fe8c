// What both evaluator back-ends do alike, as typed tests over the two: the
// script's environment, its output lines as values, and script paths that
// reach no shell. Each back-end's own order and failure rules stay in its
// own test file.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "fake_tree.hpp"
#include "runners/run_options.hpp"
#include "runners/runner_async.hpp"
#include "runners/runner_multithread.hpp"
#include "support/script_log.hpp"

namespace dorv::runners {
namespace {

using core::Json;

// Gives this back-end the same static call as the other, so the typed tests need not know that the
// entry points have different names.
struct ThreadPool {
  using Runner = runner_multithread::Runner;
  static void evaluate(Runner& runner, const std::string& root) { runner.eval_tree(root, RunOptions{}); }
};

struct Concurrent {
  using Runner = runner_async::Runner;
  static void evaluate(Runner& runner, const std::string& root) { runner.eval_tree_sync(root, RunOptions{}); }
};

template <class Backend>
class BothBackEnds : public testing::Test {
 protected:
  // The container hook keeps a pointer to the tree, so the tree is declared before the runner and
  // outlives it.
  BothBackEnds() {
    runner.hooks().get_container = tree.hooks().get_container;
    runner.hooks().get_script_info = tree.hooks().get_script_info;
  }
  void evaluate(const std::string& name) { Backend::evaluate(runner, tree.id(name)); }

  test::FakeTree tree;
  typename Backend::Runner runner;
};

struct BackEndNames {
  template <class Backend>
  static std::string GetName(int) {
    return std::is_same_v<Backend, ThreadPool> ? "multithread" : "async";
  }
};

using BackEnds = testing::Types<ThreadPool, Concurrent>;
TYPED_TEST_SUITE(BothBackEnds, BackEnds, BackEndNames);

// The script reports what it sees through a file. Its working directory must be the evaluator's
// own, not the folder that holds the script.
TYPED_TEST(BothBackEnds, ScriptSeesItsIdsAndTheEvaluatorsDirectory) {
  const std::string out = (this->tree.dir() / "env.json").string();
  this->tree.add("R", {},
                 {{"env", 0, true,
                   "import json\nopen(" + test::python_text(out) +
                       ", 'w').write(json.dumps([os.environ['DORV_CONTAINER_ID'], "
                       "os.environ['DORV_SCRIPT_ID'], os.getcwd()]))"}});
  this->evaluate("R");
  const Json seen = Json::parse(test::read_text(out));
  EXPECT_EQ(seen, (Json{this->tree.id("R"), this->tree.script_path("env"), std::filesystem::current_path().string()}));
}

TYPED_TEST(BothBackEnds, OutputLinesReachAssetsAdded) {
  this->tree.add("R", {}, {{"r", 0, true, "print('{\"_id\": \"/new\"}')\nprint()\nprint('[1]')"}});
  std::mutex mutex;
  std::vector<Json> values;
  // Each call overwrites the last, so both values must arrive in one call to pass.
  this->runner.hooks().assets_added = [&](const std::vector<Json>& reported) {
    std::lock_guard<std::mutex> lock(mutex);
    values = reported;
  };
  this->evaluate("R");
  // Three printed lines give two values, as the blank one is skipped. The braces in the last
  // element make the array [1], not the number 1.
  EXPECT_EQ(values, (std::vector<Json>{Json{{"_id", "/new"}}, Json{1}}));
}

// A shell would run the "$(...)" and backtick parts even inside double quotes, and the quote in
// the name would end such a string.
TYPED_TEST(BothBackEnds, ScriptPathCannotInjectShellCommands) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  // The canaries are relative names, so a shell started from here would create them where the
  // check looks.
  std::filesystem::current_path(this->tree.dir());
  const std::string name = "x$(touch canary)\"; touch canary2; `touch canary3`";
  this->tree.add("R", {}, {{name, 0}});
  // Catches a throw as well, so the working directory is restored before the test goes on.
  EXPECT_NO_THROW(this->evaluate("R"));
  std::filesystem::current_path(cwd);
  // Shows that the script did run under its literal name; otherwise missing canaries would prove
  // nothing.
  EXPECT_EQ(this->tree.started(), std::vector<std::string>{name});
  for (const char* canary : {"canary", "canary2", "canary3"}) {
    EXPECT_FALSE(std::filesystem::exists(this->tree.dir() / canary)) << canary;
  }
}

}  // namespace
}  // namespace dorv::runners
