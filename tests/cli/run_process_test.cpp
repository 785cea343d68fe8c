// `dorv run` as a child process: the failure report the desktop parses,
// quiet success, the stop procedures on SIGTERM and SIGINT, and the
// command-line options end to end, for both back-ends.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../analysis/run_project.hpp"
#include "analysis/run_function.hpp"
#include "core/regex.hpp"

namespace dorv::cli {

using Backend = std::string;  // a back-end by its registry name
using analysis::default_backend;
namespace {

using analysis::testing::ChildRun;
using analysis::testing::eventually;
using analysis::testing::RunProject;
using core::Json;

// Every name other than `async` maps to `multithread`. The result serves both as a program
// argument and as part of a test name, where GoogleTest allows only letters, digits and
// underscores.
const char* backend_name(Backend backend) { return backend == std::string("async") ? "async" : "multithread"; }

class RunProcess : public ::testing::TestWithParam<Backend> {
 protected:
  // Builds the line `<fixture> <back-end> run -r <project>` and puts the test's own options after
  // it. A test may call this several times; the children then share one project, so a later run
  // meets the files and log entries of earlier ones.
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
  // The run's own status is 1. The script's status 2 appears only in the text of the report.
  ASSERT_EQ(child.wait(), 1);
  const std::string err = child.err();
  const std::string script = project.str("scripts/bad.py");
  // Two newlines stand before the closing quote: the first ends the script's own output, the
  // second is added by the report.
  const std::string tail = "subprocess.CalledProcessError: Command '[" + project.str("site") + "] python \"" + script +
                           "\"\nTraceback (most recent call last):\nValueError: boom\n\n' returned non-zero exit "
                           "status 2.\n";
  // Stops the test if the report is too short. Otherwise the subtraction below would wrap round
  // and `substr` would throw instead of showing a readable failure.
  ASSERT_GE(err.size(), tail.size());
  EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;

  // The two patterns of the desktop's analysis process.
  const core::RegexOptions flags{.ignore_case = true, .dot_all = true};
  // Group 1 is everything from `Command` up to the exit status. The dot has to match newlines
  // because the script's output lies in between.
  const auto outer =
      core::Regex(R"re(subprocess.CalledProcessError:\s*((?:.*?)returned non-zero exit status \d+\.?))re", flags)
          .search_groups(err);
  ASSERT_EQ(outer.size(), 2u);
  // This pattern runs on what the first one captured, not on the whole text. Its groups are the
  // Container, the quoted script path, the output and the closing `returned ...` phrase; with the
  // full match that makes five entries.
  const auto inner = core::Regex(R"re(Command '\[(.*?)\] .*? "(.*?)".*?((?:Traceback)?.*?)' (returned.*))re", flags)
                         .search_groups(outer[1]);
  ASSERT_EQ(inner.size(), 5u);
  EXPECT_EQ(inner[1], project.str("site"));
  EXPECT_EQ(inner[2], script);
  EXPECT_NE(inner[3].find("ValueError: boom"), std::string::npos);
  EXPECT_EQ(inner[4], "returned non-zero exit status 2.");
}

TEST_P(RunProcess, FailureReportCarriesOutputBytesWithTheirLength) {
  // Output that a C string would cut short: a NUL byte, and one at the very end.
  const struct {
    const char* body;
    // The lengths are given explicitly because a string built from a bare literal would stop at
    // the NUL. `before`, the NUL, `after` and the newline make 6 + 1 + 5 + 1 = 13 bytes, and
    // `tail` with its NUL makes 5.
    std::string output;
  } cases[] = {{R"(sys.stderr.write('before\x00after\n'))", std::string("before\0after\n", 13)},
               {R"(sys.stderr.write('tail\x00'))", std::string("tail\0", 5)}};
  project.container("");
  for (const auto& c : cases) {
    project.script("bad", std::string(c.body) + "; sys.exit(2)");
    project.associate("", {{"bad", 0}});
    ChildRun child = start({});
    ASSERT_EQ(child.wait(), 1);
    // The newline after the output is the report's own. In the second case it therefore follows
    // directly on the NUL, which shows that the last byte was not dropped.
    const std::string tail = "\"\n" + c.output + "\n' returned non-zero exit status 2.\n";
    const std::string err = child.err();
    ASSERT_GE(err.size(), tail.size()) << err;
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
  }
}

TEST_P(RunProcess, AbsurdPoolSizesAreRefusedBeforeAnyScript) {
  project.container("");
  project.container("a");
  project.script("ok");
  project.associate("a", {{"ok", 0}});
  if (GetParam() == std::string("async")) {
    // A limit is a count, not threads: any size works.
    ChildRun child = start({"-t", "40000"});
    EXPECT_EQ(child.wait(), 0) << child.err();
    EXPECT_TRUE(project.logged("end ok"));
    return;
  }
  ChildRun child = start({"--multithread", "40000"});
  EXPECT_EQ(child.wait(), 1);
  EXPECT_EQ(child.err(), "ValueError: max_workers must be at most 1024, not 40000\n");
  // The size is checked before any work starts, so the refused run leaves no trace in the log.
  // This has to be asserted before the next child runs, as that one does start the script.
  EXPECT_TRUE(project.started().empty());
  // 1024 is the largest size accepted, so this run covers the allowed side of the limit.
  ChildRun largest = start({"--multithread", "1024"});
  EXPECT_EQ(largest.wait(), 0) << largest.err();
  EXPECT_TRUE(project.logged("end ok"));
}

TEST_P(RunProcess, FailureReportKeepsTheHeadAndTailOfLongOutput) {
  project.container("");
  // 3 MiB between a first and a last line; more than the report keeps.
  project.script("loud", "sys.stderr.write('first\\n' + 'x' * (3 << 20) + '\\nlast\\n'); sys.exit(2)");
  project.associate("", {{"loud", 0}});
  ChildRun child = start({});
  ASSERT_EQ(child.wait(), 1);
  const std::string err = child.err();
  // The report keeps 2 MiB of output. The extra 4096 bytes leave room for the command line, the
  // notice about the cut and the closing phrase.
  EXPECT_LT(err.size(), (std::size_t(2) << 20) + 4096);
  EXPECT_NE(err.find("\"\nfirst\nxxx"), std::string::npos);
  // The output is 3 MiB of `x` plus 12 bytes: 6 for `first` and its newline, 6 for `last` with the
  // newlines around it. That is 3145740 bytes, less the 2097152 kept, so the notice must say
  // 1048588.
  const std::size_t left_out = (3 << 20) + 12 - (std::size_t(2) << 20);
  EXPECT_NE(err.find("x\n[" + std::to_string(left_out) + " bytes of output left out]\nxxx"), std::string::npos);
  const std::string tail = "xxx\nlast\n\n' returned non-zero exit status 2.\n";
  ASSERT_GE(err.size(), tail.size());
  EXPECT_EQ(err.substr(err.size() - tail.size()), tail);
}

TEST_P(RunProcess, AScriptIsDoneWhenItsProcessEnds) {
  // Something the script leaves running keeps its output pipes open.
  project.container("");
  const std::string release = project.str("release");
  // The sleeper ends when the release file appears, or after 30 seconds, so a test that fails
  // early does not leave it running for good.
  const std::string sleeper = project.script("sleeper",
                                             "deadline = time.time() + 30\n"
                                             "while not os.path.exists(" +
                                                 analysis::testing::python_text(release) +
                                                 ") and time.time() < deadline:\n"
                                                 "    time.sleep(0.05)");
  for (const int status : {0, 3}) {
    project.script("starts_sleeper",
                   "import subprocess\n"
                   "subprocess.Popen([sys.executable, " +
                       analysis::testing::python_text(sleeper) +
                       "])\n"
                       "sys.stderr.write('kept\\n'); sys.stderr.flush()\n"
                       "sys.exit(" +
                       std::to_string(status) + ")");
    project.associate("", {{"starts_sleeper", 0}});
    // Both files have to go before each round. An old release file would end the new sleeper at
    // once, and an old log would already contain `end sleeper`.
    std::filesystem::remove(release);
    std::filesystem::remove(project.log_path());
    ChildRun child = start({"--ignore-errors"});
    // With `--ignore-errors` the run returns 0 in both rounds, even when the script itself exits
    // with 3.
    EXPECT_EQ(child.wait(), 0);
    EXPECT_TRUE(project.logged("start starts_sleeper"));
    EXPECT_FALSE(project.logged("end sleeper")) << "the run waited for the script's leftover";
    // Output written before the script ended still counts: it fails the
    // concurrent back-end's run and is what a failure shows.
    const bool reported = GetParam() == std::string("async") || status != 0;
    // For status 0 the text is expected from async only, because there output on standard error
    // already counts as a failure. For status 3 both back-ends print it. The leading quote in the
    // search text is the one that closes the script's path.
    EXPECT_EQ(child.out().find("\"\nkept\n") != std::string::npos, reported) << status << child.out();
    std::ofstream(release) << "go";
    // Waits for the sleeper to finish, so that it neither writes into the next round's log nor
    // outlives the project folder.
    EXPECT_TRUE(eventually([&] { return project.logged("end sleeper"); }));
  }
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

TEST_P(RunProcess, OffATerminalProgressIsPlainLinesAndNoneBesideEvents) {
  project.container("");
  project.container("site");
  project.script("a");
  project.script("b");
  project.associate("site", {{"a", 0}});
  project.associate("", {{"b", 0}});
  // Interval 0: a line at every script's start and end, so the test waits for no time.
  ChildRun child = start({"--progress-interval", "0"});
  EXPECT_EQ(child.wait(), 0);
  const std::string err = child.err();
  // One script in `site` and one in the root make the total of 2. The search text stops after
  // `failed, ` and leaves the rest of the line unchecked.
  EXPECT_NE(err.find("Scripts 0/2 done, 1 running, 0 failed, "), std::string::npos) << err;
  EXPECT_NE(err.find("Scripts 2/2 done, 0 running, 0 failed, "), std::string::npos) << err;
  // An escape byte or a carriage return would mean that the line is being redrawn in place, which
  // makes no sense when the output is not a terminal.
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
  EXPECT_EQ(err.find('\r'), std::string::npos) << err;
  std::istringstream lines(err);
  // The fixture keeps standard error in the project, whose change the run then notes.
  for (std::string line; std::getline(lines, line);) {
    if (line.find("stderr.txt changed while the scripts") == std::string::npos) {
      // `rfind` with position 0 can match only at the start of the line, so this is a prefix test.
      EXPECT_EQ(line.rfind("Scripts ", 0), 0u) << line;
    }
  }
  // The interval is still 0, so the silence on standard error comes from `--events` and not from a
  // run too short to report anything.
  ChildRun followed = start({"--progress-interval", "0", "--events", project.str(".dorv/events.jsonl")});
  EXPECT_EQ(followed.wait(), 0);
  EXPECT_EQ(followed.err(), "");
}

TEST_P(RunProcess, OtherFailuresEndWithTheirNameAndMessage) {
  project.container("");
  project.script("ok");
  project.associate("", {{"ok", 0}});
  const std::vector<std::string> bad_integer = GetParam() == std::string("async")
                                                   ? std::vector<std::string>{"-t", "two"}
                                                   : std::vector<std::string>{"--multithread", "two"};
  ChildRun child = start(bad_integer);
  EXPECT_EQ(child.wait(), 1);
  EXPECT_EQ(child.err(), "ValueError: invalid literal for int() with base 10: 'two'\n");
  // Zero is a valid integer and passes the conversion that refused `two`. It is turned down later
  // by the back-end, hence the different message for each.
  const std::vector<std::string> zero = GetParam() == std::string("async")
                                            ? std::vector<std::string>{"-t", "0"}
                                            : std::vector<std::string>{"--multithread", "0"};
  ChildRun zero_child = start(zero);
  EXPECT_EQ(zero_child.wait(), 1);
  EXPECT_EQ(zero_child.err(), GetParam() == std::string("async")
                                  ? "ValueError: Must allow at least one task, provided in tasks parameter.\n"
                                  : "ValueError: max_workers must be greater than 0\n");
  // Both children used this project, so an empty list shows that neither of them started a script.
  EXPECT_TRUE(project.started().empty());
}

TEST_P(RunProcess, IgnoredErrorsPrintOnStandardOutputAndTheRunSucceeds) {
  project.container("");
  project.script("bad", "sys.stderr.write('oops\\n'); sys.exit(1)");
  project.script("after");
  // `after` has the higher priority number and so runs after `bad`. Its `end` entry shows that the
  // run went on past the failure.
  project.associate("", {{"bad", 0}, {"after", 1}});
  ChildRun child = start({"--ignore-errors"});
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(child.err(), "");
  // The root Container is printed as the project's own path. The script's output follows on the
  // next line, without the `CalledProcessError` wrapping of a run that stops.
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
  const std::string prefix = GetParam() == std::string("async") ? "INFO:dorv_core.runners.runner_async:" : "INFO:root:";
  std::istringstream lines(child.err());
  int count = 0;
  // The count rises in the loop header, so every line is counted, and each must carry the logger's
  // prefix. A project with one Container and one script gives exactly three.
  for (std::string line; std::getline(lines, line); ++count) EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
  EXPECT_EQ(count, 3);
}

TEST_P(RunProcess, DryRunPrintsThePlanAndRunsNothing) {
  project.container("");
  project.container("a");
  project.script("s");
  project.script("t");
  // Associated in the wrong order on purpose: the plan has to list priority 0 before priority 1.
  project.associate("a", {{"t", 1}, {"s", 0}});
  project.associate("", {{"s", 0}});
  ChildRun child = start({"--dry-run"});
  EXPECT_EQ(child.wait(), 0);
  const std::string s = project.str("scripts/s.py"), t = project.str("scripts/t.py");
  // The child comes before its parent because it finishes first. `s` is listed under both
  // Containers and counted each time, which gives 3 scripts from two files.
  EXPECT_EQ(child.out(), "Evaluation plan: 2 Containers, 3 scripts, in finishing order\n" + project.str("a") +
                             "\n  priority 0\n    " + s + "\n  priority 1\n    " + t + "\n" + project.str() +
                             "\n  priority 0\n    " + s + "\n");
  EXPECT_TRUE(project.started().empty());
}

// Names from the project reach the terminal escaped: in the plan, in the
// failure report and in what --keep-going prints of a failure.
TEST_P(RunProcess, ControlCharactersInFolderNamesArePrintedEscaped) {
  const std::string name = "red\x1b[31m\rover\nline";
  // The same name as it should be displayed: here the backslashes are real characters, so each
  // control byte appears as visible text.
  const std::string shown = project.str("red\\x1b[31m\\rover\\nline");
  project.container("");
  project.container(name);
  project.script("bad", "sys.stderr.write('oops\\n'); sys.exit(2)");
  project.associate(name, {{"bad", 0}});
  const std::string command = "[" + shown + "] python \"" + project.str("scripts/bad.py") + "\"\noops\n";
  // Each case names the stream that carries the text and the status to expect. `--keep-going`
  // prints the failure on standard output but still ends with 1, whereas `--ignore-errors` ends
  // with 0.
  const struct {
    std::vector<std::string> args;
    int status;
    bool on_out;  // else on standard error
    std::string says;
  } cases[] = {
      {{"--dry-run"}, 0, true, "in finishing order\n" + shown + "\n  priority 0\n"},
      {{}, 1, false, "subprocess.CalledProcessError: Command '" + command},
      {{"--keep-going"}, 1, true, command},
  };
  for (const auto& c : cases) {
    ChildRun child = start(c.args);
    EXPECT_EQ(child.wait(), c.status) << child.err();
    const std::string text = c.on_out ? child.out() : child.err();
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    // The newline is not searched for, because ordinary output is full of them. Its escaped form
    // is covered by the expected text above.
    for (const char raw : {'\x1b', '\r'}) {
      EXPECT_EQ((child.out() + child.err()).find(raw), std::string::npos) << int(raw) << ": " << text;
    }
  }
}

TEST_P(RunProcess, ScriptPathsCannotInjectShellCommands) {
  project.container("");
  // The name holds a command substitution, a quote that would close the quoted path, and a
  // semicolon that would begin a second command. If a shell ever read it, one of the canary files
  // would appear.
  const std::string name = "s$(touch canary)\"; touch canary2";
  project.script(name);
  project.folder().scripts("", Json::array({{{"script", "scripts/" + name + ".py"}}}));
  ChildRun child = start({});
  EXPECT_EQ(child.wait(), 0) << child.err();
  EXPECT_TRUE(project.logged("end " + name));
  EXPECT_FALSE(std::filesystem::exists(project.str("canary")));
  EXPECT_FALSE(std::filesystem::exists(project.str("canary2")));
  // Also looks in the test's own working folder, in case a command was run from there and not from
  // the project.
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
  // The program itself gets no back-end argument, unlike the fixture, and uses the one chosen at
  // build time.
  ChildRun child({DORV_EXE, "run", "-r", project.str()}, project.folder().path());
  EXPECT_EQ(child.wait(), 0) << child.err();
  EXPECT_EQ(child.err(), "");
  // The child Container's script has to start before the parent's, whichever back-end is in use.
  EXPECT_EQ(project.started(), (std::vector<std::string>{"child", "parent"}));
  ChildRun help({DORV_EXE, "run", "--help"}, project.folder().path());
  EXPECT_EQ(help.wait(), 0);
  // `--tasks` and `--multithread` are each declared by one of the two back-ends only, so the help
  // text shows which one the program was built with.
  EXPECT_NE(help.out().find(default_backend() == std::string("async") ? "--tasks" : "--multithread"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, RunProcess, ::testing::Values(std::string("multithread"), std::string("async")),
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
  // Three sibling subtrees below a root that has its own script. The root's script may run only
  // after all three, so `start root` in the log would mean that the stop was ignored.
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
  const std::string body = backend == std::string("async") ? "time.sleep(60)"
                                                           : "deadline = time.time() + 30\n"
                                                             "while not os.path.exists(" +
                                                                 analysis::testing::python_text(release) +
                                                                 ") and time.time() < deadline:\n"
                                                                 "    time.sleep(0.01)";
  for (const char* name : {"a", "b", "c"}) project.script(name, body);
  std::vector<std::string> args = {DORV_RUN_FIXTURE, backend_name(backend), "run", "-r", project.str()};
  // With a single worker one subtree runs while the other two wait in the queue. That is what
  // allows the check further down for exactly one started script.
  if (backend == std::string("multithread")) args.insert(args.end(), {"--multithread", "1"});
  ChildRun child(args, project.folder().path());
  ASSERT_TRUE(eventually([&] { return !project.started().empty(); }));
  // Without a task limit all three scripts run at once. The signal must wait for the third, or it
  // might arrive before some of them had started.
  if (backend == std::string("async")) {
    ASSERT_TRUE(eventually([&] { return project.started().size() == 3; }));
  }
  child.signal(signum);
  // The release file may be written only after this message. If it came earlier, the running
  // script could finish and the next subtree start before the stop took effect.
  ASSERT_TRUE(eventually([&] { return child.out().find("Wrapping up") != std::string::npos; }));
  std::ofstream(release) << "go";
  EXPECT_EQ(child.wait(), 0) << child.err();
  EXPECT_NE(child.out().find("\nWrapping up, please wait...\n"), std::string::npos) << child.out();
  EXPECT_FALSE(project.logged("start root"));
  if (backend == std::string("multithread")) {
    EXPECT_EQ(project.started().size(), 1u);                     // queued subtrees were cancelled
    EXPECT_TRUE(project.logged("end " + project.started()[0]));  // the running one finished
  } else {
    // The signal ended these scripts in the middle of their sleep, so they never reached the entry
    // that marks their end.
    for (const char* name : {"a", "b", "c"}) EXPECT_FALSE(project.logged(std::string("end ") + name));
  }
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, StopOnSignal,
                         ::testing::Combine(::testing::Values(std::string("multithread"), std::string("async")),
                                            ::testing::Values(SIGTERM, SIGINT)),
                         [](const auto& info) {
                           return std::string(backend_name(std::get<0>(info.param))) +
                                  (std::get<1>(info.param) == SIGTERM ? "_SIGTERM" : "_SIGINT");
                         });

}  // namespace
}  // namespace dorv::cli

namespace dorv::cli {

using Backend = std::string;  // a back-end by its registry name
using analysis::default_backend;
namespace {

using analysis::testing::ChildRun;
using analysis::testing::eventually;
using analysis::testing::RunProject;

// A script that records its process id and then outlives any test unless
// it is killed; `ignore_term`: it ignores SIGTERM.
std::string stubborn_body(const RunProject& project, bool ignore_term) {
  // The signal is ignored before the process id is recorded. A test that has seen the id can
  // therefore send SIGTERM at once, without a moment in which the script would still die from it.
  return std::string(ignore_term ? "import signal\nsignal.signal(signal.SIGTERM, signal.SIG_IGN)\n" : "") +
         "rec('pid ' + str(os.getpid()))\n"
         "deadline = time.time() + 60\n"
         "while not os.path.exists(" +
         analysis::testing::python_text(project.str("release")) +
         ") and time.time() < deadline:\n"
         "    time.sleep(0.05)";
}

// The process id the script recorded, or 0.
pid_t recorded_pid(const RunProject& project) {
  for (const auto& line : project.log()) {
    // Returns the first id in the log, which is enough for tests where only one script writes one.
    // The number begins after the four characters of `pid `.
    if (line.rfind("pid ", 0) == 0) return static_cast<pid_t>(std::stol(line.substr(4)));
  }
  // No process started here has id 0, so callers poll until the result is something else.
  return 0;
}

// Signal 0 delivers nothing and only asks whether the process exists. One that has ended but has
// not been reaped still exists, so a true result also means that it was reaped.
bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The last line of an events file (`run --events`), or null.
core::Json last_event(const std::string& path) {
  std::istringstream text(analysis::testing::read_text(path));
  core::Json last;
  // Every line is parsed, not only the last, so a broken line anywhere in the file makes the test
  // fail with an exception.
  for (std::string line; std::getline(text, line);) last = core::Json::parse(line);
  return last;
}

// After "Wrapping up", a second signal ends even a script that ignores the
// first: SIGTERM, then SIGKILL after the grace time, status 130.
class SecondSignal : public ::testing::TestWithParam<std::tuple<Backend, int>> {
 protected:
  RunProject project;
};

TEST_P(SecondSignal, TerminatesTheRunningScriptsAndEnds130) {
  const auto [backend, second] = GetParam();
  project.container("");
  project.container("a");
  project.associate("a", {{"a", 0}});
  project.associate("", {{"root", 0}});
  project.script("root");
  project.script("a", stubborn_body(project, true));
  // In the project's .dorv folder: anywhere else in the project it would be refused.
  std::filesystem::create_directories(project.folder().path() / ".dorv");
  const std::string events = project.str(".dorv/events.jsonl");
  std::vector<std::string> args = {
      DORV_RUN_FIXTURE, backend_name(backend), "run", "-r", project.str(), "--events", events};
  // Without this option the multithread back-end runs its scripts one after another and ends on
  // the first signal, so there would be no second one to test.
  if (backend == std::string("multithread")) args.insert(args.end(), {"--multithread", "2"});
  ::setenv("DORV_TEST_KILL_GRACE_MS", "200", 1);
  // The child is created while the grace time is set to 200 ms and inherits that value. The
  // variable is removed straight afterwards so that later tests do not pick it up.
  ChildRun child(args, project.folder().path());
  ::unsetenv("DORV_TEST_KILL_GRACE_MS");
  ASSERT_TRUE(eventually([&] { return recorded_pid(project) != 0; }));
  const pid_t script = recorded_pid(project);
  child.signal(SIGTERM);
  // The second signal may be sent only once the first has been handled. Two signals sent together
  // could be taken as one.
  ASSERT_TRUE(eventually([&] { return child.out().find("Wrapping up") != std::string::npos; }));
  child.signal(second);
  // The status is 130 for either second signal. SIGTERM does not give 143 here, unlike in a
  // sequential run.
  EXPECT_EQ(child.wait(), 130) << child.err();
  // Checked without polling: the run must have killed and reaped the script before it ended
  // itself.
  EXPECT_TRUE(process_gone(script)) << "the script was left running";
  EXPECT_FALSE(project.logged("start root"));
  EXPECT_EQ(child.err(), "");
  const core::Json ended = last_event(events);
  EXPECT_EQ(ended["event"], "run-ended") << ended.dump();
  EXPECT_EQ(ended["status"], "interrupted") << ended.dump();
  // If the kill did not work, this lets the script end now and not at its 60 second deadline.
  std::ofstream(project.str("release")) << "go";
}

// The parameter is the second signal; the first is SIGTERM in each of the four combinations.
INSTANTIATE_TEST_SUITE_P(BothBackEnds, SecondSignal,
                         ::testing::Combine(::testing::Values(std::string("multithread"), std::string("async")),
                                            ::testing::Values(SIGTERM, SIGINT)),
                         [](const auto& info) {
                           return std::string(backend_name(std::get<0>(info.param))) +
                                  (std::get<1>(info.param) == SIGTERM ? "_SIGTERM" : "_SIGINT");
                         });

// A sequential run passes the signal on to the running script, reaps it and
// ends as the signal ends a program; no script is left running.
class SequentialSignal : public ::testing::TestWithParam<std::tuple<int, bool>> {
 protected:
  RunProject project;
};

TEST_P(SequentialSignal, ReachesTheScriptWhichIsReapedBeforeTheRunEnds) {
  const auto [signum, ignore_term] = GetParam();
  project.container("");
  project.container("a");
  project.associate("a", {{"a", 0}});
  project.associate("", {{"root", 0}});
  project.script("root");
  project.script("a", stubborn_body(project, ignore_term));
  ::setenv("DORV_TEST_KILL_GRACE_MS", "200", 1);
  // In the project's .dorv folder: anywhere else in the project it would be refused.
  std::filesystem::create_directories(project.folder().path() / ".dorv");
  const std::string events = project.str(".dorv/events.jsonl");
  // No `--multithread` is passed, and that is what makes this run sequential.
  ChildRun child({DORV_RUN_FIXTURE, "multithread", "run", "-r", project.str(), "--events", events},
                 project.folder().path());
  ::unsetenv("DORV_TEST_KILL_GRACE_MS");
  ASSERT_TRUE(eventually([&] { return recorded_pid(project) != 0; }));
  const pid_t script = recorded_pid(project);
  child.signal(signum);
  // The status is 128 plus the signal number, so 143 for SIGTERM and 130 for SIGINT.
  EXPECT_EQ(child.wait(), 128 + signum) << child.err();
  EXPECT_TRUE(process_gone(script)) << "the script was left running";
  EXPECT_FALSE(project.logged("start root"));
  // A sequential run has no wrapping-up phase, so nothing may be printed even though it was
  // interrupted.
  EXPECT_EQ(child.out(), "");
  const core::Json ended = last_event(events);
  EXPECT_EQ(ended["event"], "run-ended") << ended.dump();
  EXPECT_EQ(ended["status"], "interrupted") << ended.dump();
  // The interrupted script counts as run; the root's script, which never started, does not.
  EXPECT_EQ(ended["ran"], 1) << ended.dump();
  std::ofstream(project.str("release")) << "go";
}

// The third case has a script that ignores SIGTERM, so passing the signal on is not enough and the
// kill after the grace time is needed. SIGINT has no such case because the script body can ignore
// only SIGTERM.
INSTANTIATE_TEST_SUITE_P(Signals, SequentialSignal,
                         ::testing::Values(std::make_tuple(SIGTERM, false), std::make_tuple(SIGINT, false),
                                           std::make_tuple(SIGTERM, true)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == SIGTERM ? "SIGTERM" : "SIGINT") +
                                  (std::get<1>(info.param) ? "_ignored" : "");
                         });

// Ended for good: no such process, or one that only waits to be reaped by
// whoever inherited it.
bool process_ended(pid_t pid) {
  if (process_gone(pid)) return true;
  // If the process vanishes between the check above and this read, the text is empty and the
  // result is false. Callers therefore poll, and the next call finds the process gone.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself contain spaces or parentheses, so the
  // search starts from the end. In `12 (python) Z 1` the last `)` is at index 10 and the state
  // letter at index 12, where `Z` marks a process waiting to be reaped.
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// A run killed outright, as `timeout -k` or a batch system's time limit
// follows a SIGTERM with SIGKILL, leaves none of its scripts running.
class KilledRun : public ::testing::TestWithParam<Backend> {
 protected:
  RunProject project;
};

TEST_P(KilledRun, LeavesNoScriptRunning) {
  project.container("");
  project.associate("", {{"root", 0}});
  project.script("root");
  for (const char* name : {"a", "b"}) {
    project.container(name);
    project.associate(name, {{name, 0}});
    project.script(name, stubborn_body(project, true));
  }
  std::vector<std::string> args = {DORV_RUN_FIXTURE, backend_name(GetParam()), "run", "-r", project.str()};
  // Two workers let both scripts run at the same time. With fewer, the wait below for two process
  // ids would time out.
  if (GetParam() == std::string("multithread")) args.insert(args.end(), {"--multithread", "2"});
  ChildRun child(args, project.folder().path());
  std::vector<pid_t> scripts;
  ASSERT_TRUE(eventually([&] {
    // The condition is evaluated again and again, and each pass reads the whole log. Without
    // clearing, the same id would be counted twice and the wait could end with one script running.
    scripts.clear();
    for (const auto& line : project.log()) {
      if (line.rfind("pid ", 0) == 0) scripts.push_back(static_cast<pid_t>(std::stol(line.substr(4))));
    }
    return scripts.size() == 2;
  }));
  child.signal(SIGTERM);
  // Sent right after SIGTERM, so the run has no chance to complete an orderly stop. The scripts
  // ignore SIGTERM, so passing that on would not end them either.
  child.signal(SIGKILL);
  // SIGKILL cannot be caught, so the run does not choose this status: `wait()` reports a death by
  // signal as 128 plus its number, here 137.
  EXPECT_EQ(child.wait(), 128 + SIGKILL);
  for (const pid_t script : scripts) {
    // The scripts have lost their parent and are reaped by another process, at a time the test
    // cannot control. That is why this polls, and why it accepts a process that has ended but is
    // not yet reaped.
    EXPECT_TRUE(eventually([&] { return process_ended(script); })) << "script " << script << " outlived the run";
  }
  std::ofstream(project.str("release")) << "go";
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, KilledRun, ::testing::Values(std::string("multithread"), std::string("async")),
                         [](const auto& info) { return backend_name(info.param); });

}  // namespace
}  // namespace dorv::cli
