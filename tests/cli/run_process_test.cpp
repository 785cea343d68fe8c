// `dorv run` as a child process: the failure report the desktop parses,
// quiet success, the stop procedures on SIGTERM and SIGINT, and the
// command-line options end to end, for both back-ends.
#include <gtest/gtest.h>

#include <csignal>

#include "cli/backend.hpp"
#include "core/regex.hpp"
#include "run_project.hpp"

namespace dorv::cli {
namespace {

using core::Json;
using testing::ChildRun;
using testing::eventually;
using testing::RunProject;

const char* backend_name(Backend backend) { return backend == Backend::async ? "async" : "multithread"; }

class RunProcess : public ::testing::TestWithParam<Backend> {
 protected:
  ChildRun start(std::vector<std::string> args) {
    args.insert(args.begin(), {DORV_RUN_FIXTURE, backend_name(GetParam()), "run", "-r", project.str()});
    return ChildRun(args, project.folder().path());
  }
  RunProject project;
};

TEST_P(RunProcess, ScriptFailureReportMatchesWhatTheDesktopParses) {
  project.container("");
  project.container("site");
  project.script("bad", "sys.stderr.write('Traceback (most recent call last):\\nValueError: boom\\n'); sys.exit(2)");
  project.associate("site", {{"bad", 0}});
  ChildRun child = start({});
  ASSERT_EQ(child.wait(), 1);
  const std::string err = child.err();
  const std::string script = project.str("scripts/bad.py");
  const std::string tail = "subprocess.CalledProcessError: Command '[" + project.str("site") + "] python \"" + script +
                           "\"\nTraceback (most recent call last):\nValueError: boom\n\n' returned non-zero exit "
                           "status 2.\n";
  ASSERT_GE(err.size(), tail.size());
  EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;

  // The two patterns of the desktop's analysis process.
  const core::RegexOptions flags{.ignore_case = true, .dot_all = true};
  const auto outer = core::Regex(R"re(subprocess.CalledProcessError:\s*((?:.*?)returned non-zero exit status \d+\.?))re", flags)
                         .search_groups(err);
  ASSERT_EQ(outer.size(), 2u);
  const auto inner =
      core::Regex(R"re(Command '\[(.*?)\] .*? "(.*?)".*?((?:Traceback)?.*?)' (returned.*))re", flags).search_groups(outer[1]);
  ASSERT_EQ(inner.size(), 5u);
  EXPECT_EQ(inner[1], project.str("site"));
  EXPECT_EQ(inner[2], script);
  EXPECT_NE(inner[3].find("ValueError: boom"), std::string::npos);
  EXPECT_EQ(inner[4], "returned non-zero exit status 2.");
}

TEST_P(RunProcess, SuccessWritesNothingOnStandardError) {
  project.container("");
  project.script("ok", "print('hello')");
  project.associate("", {{"ok", 0}});
  ChildRun child = start({});
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.err(), "");
  EXPECT_TRUE(project.logged("end ok"));
}

TEST_P(RunProcess, OtherFailuresEndWithTheirNameAndMessage) {
  project.container("");
  project.script("ok");
  project.associate("", {{"ok", 0}});
  const std::vector<std::string> bad_integer =
      GetParam() == Backend::async ? std::vector<std::string>{"-t", "two"} : std::vector<std::string>{"--multithread", "two"};
  ChildRun child = start(bad_integer);
  EXPECT_EQ(child.wait(), 1);
  EXPECT_EQ(child.err(), "ValueError: invalid literal for int() with base 10: 'two'\n");
  const std::vector<std::string> zero =
      GetParam() == Backend::async ? std::vector<std::string>{"-t", "0"} : std::vector<std::string>{"--multithread", "0"};
  ChildRun zero_child = start(zero);
  EXPECT_EQ(zero_child.wait(), 1);
  EXPECT_EQ(zero_child.err(), GetParam() == Backend::async
                                  ? "ValueError: Must allow at least one task, provided in tasks parameter.\n"
                                  : "ValueError: max_workers must be greater than 0\n");
  EXPECT_TRUE(project.started().empty());
}

TEST_P(RunProcess, IgnoredErrorsPrintOnStandardOutputAndTheRunSucceeds) {
  project.container("");
  project.script("bad", "sys.stderr.write('oops\\n'); sys.exit(1)");
  project.script("after");
  project.associate("", {{"bad", 0}, {"after", 1}});
  ChildRun child = start({"--ignore-errors"});
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.err(), "");
  std::string expected = "[";
  expected += project.str();
  expected += "] python \"" + project.str("scripts/bad.py") + "\"\noops\n";
  EXPECT_NE(child.out().find(expected), std::string::npos);
  EXPECT_TRUE(project.logged("end after"));
}

TEST_P(RunProcess, VerboseLogsUnderTheBackEndsLogger) {
  project.container("");
  project.script("ok");
  project.associate("", {{"ok", 0}});
  ChildRun child = start({"--verbose"});
  EXPECT_EQ(child.wait(), 0);
  const std::string prefix = GetParam() == Backend::async ? "INFO:dorv_core.runners.runner_async:" : "INFO:root:";
  std::istringstream lines(child.err());
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
  EXPECT_EQ(count, 3);
}

TEST_P(RunProcess, DryRunPrintsThePlanAndRunsNothing) {
  project.container("");
  project.container("a");
  project.script("s");
  project.script("t");
  project.associate("a", {{"t", 1}, {"s", 0}});
  project.associate("", {{"s", 0}});
  ChildRun child = start({"--dry-run"});
  EXPECT_EQ(child.wait(), 0);
  const std::string s = project.str("scripts/s.py"), t = project.str("scripts/t.py");
  EXPECT_EQ(child.out(), "Evaluation plan: 2 Containers, 3 scripts, in finishing order\n" + project.str("a") +
                             "\n  priority 0\n    " + s + "\n  priority 1\n    " + t + "\n" + project.str() +
                             "\n  priority 0\n    " + s + "\n");
  EXPECT_TRUE(project.started().empty());
}

TEST_P(RunProcess, ScriptPathsCannotInjectShellCommands) {
  project.container("");
  const std::string name = "s$(touch canary)\"; touch canary2";
  project.script(name);
  project.folder().scripts("", Json::array({{{"script", "scripts/" + name + ".py"}}}));
  ChildRun child = start({});
  EXPECT_EQ(child.wait(), 0) << child.err();
  EXPECT_TRUE(project.logged("end " + name));
  EXPECT_FALSE(std::filesystem::exists(project.str("canary")));
  EXPECT_FALSE(std::filesystem::exists(project.str("canary2")));
  EXPECT_FALSE(std::filesystem::exists("canary"));
}

TEST(DorvProgram, RunsTheProjectWithTheBuildsBackEnd) {
  RunProject project;
  project.container("");
  project.container("child");
  project.script("parent");
  project.script("child");
  project.associate("", {{"parent", 0}});
  project.associate("child", {{"child", 0}});
  ChildRun child({DORV_EXE, "run", "-r", project.str()}, project.folder().path());
  EXPECT_EQ(child.wait(), 0) << child.err();
  EXPECT_EQ(child.err(), "");
  EXPECT_EQ(project.started(), (std::vector<std::string>{"child", "parent"}));
  ChildRun help({DORV_EXE, "run", "--help"}, project.folder().path());
  EXPECT_EQ(help.wait(), 0);
  EXPECT_NE(help.out().find(build_backend() == Backend::async ? "--tasks" : "--multithread"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, RunProcess, ::testing::Values(Backend::multithread, Backend::async),
                         [](const auto& info) { return backend_name(info.param); });

// A signal while script A runs: "Wrapping up, please wait...", status 0, and
// no further script starts.
class StopOnSignal : public ::testing::TestWithParam<std::tuple<Backend, int>> {
 protected:
  RunProject project;
};

TEST_P(StopOnSignal, WrapsUpAndStartsNothingMore) {
  const auto [backend, signum] = GetParam();
  project.container("");
  for (const char* name : {"a", "b", "c"}) {
    project.container(name);
    project.associate(name, {{name, 0}});
  }
  project.associate("", {{"root", 0}});
  project.script("root");
  // The thread-pool back-end lets running subtrees finish (here once the test
  // releases them, after the stop); the concurrent one passes the signal on,
  // which ends these scripts.
  const std::string release = project.str("release");
  const std::string body = backend == Backend::async
                               ? "time.sleep(60)"
                               : "deadline = time.time() + 30\n"
                                 "while not os.path.exists(" + testing::python_text(release) + ") and time.time() < deadline:\n"
                                 "    time.sleep(0.01)";
  for (const char* name : {"a", "b", "c"}) project.script(name, body);
  std::vector<std::string> args = {DORV_RUN_FIXTURE, backend_name(backend), "run", "-r", project.str()};
  if (backend == Backend::multithread) args.insert(args.end(), {"--multithread", "1"});
  ChildRun child(args, project.folder().path());
  ASSERT_TRUE(eventually([&] { return !project.started().empty(); }));
  if (backend == Backend::async) {
    ASSERT_TRUE(eventually([&] { return project.started().size() == 3; }));
  }
  child.signal(signum);
  ASSERT_TRUE(eventually([&] { return child.out().find("Wrapping up") != std::string::npos; }));
  std::ofstream(release) << "go";
  EXPECT_EQ(child.wait(), 0) << child.err();
  EXPECT_NE(child.out().find("\nWrapping up, please wait...\n"), std::string::npos) << child.out();
  EXPECT_FALSE(project.logged("start root"));
  if (backend == Backend::multithread) {
    EXPECT_EQ(project.started().size(), 1u);  // queued subtrees were cancelled
    EXPECT_TRUE(project.logged("end " + project.started()[0]));  // the running one finished
  } else {
    for (const char* name : {"a", "b", "c"}) EXPECT_FALSE(project.logged(std::string("end ") + name));
  }
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, StopOnSignal,
                         ::testing::Combine(::testing::Values(Backend::multithread, Backend::async),
                                            ::testing::Values(SIGTERM, SIGINT)),
                         [](const auto& info) {
                           return std::string(backend_name(std::get<0>(info.param))) +
                                  (std::get<1>(info.param) == SIGTERM ? "_SIGTERM" : "_SIGINT");
                         });

}  // namespace
}  // namespace dorv::cli
