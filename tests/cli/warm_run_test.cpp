// `dorv run --warm` as a child process: the script server never outlives
// the run, not even one killed outright, and one that cannot start ends the
// run with one error naming the cause before any script runs.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../analysis/run_project.hpp"

namespace dorv::cli {
namespace {

using analysis::testing::ChildRun;
using analysis::testing::eventually;
using analysis::testing::RunProject;
using dorv::test::read_text;

// Gone, or only waiting to be reaped by whoever inherited it.
bool process_ended(pid_t pid) {
  // Signal 0 delivers nothing and only tests whether the process exists. ESRCH alone means it is
  // gone; another error, such as a missing permission, still means there is a process.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The stat line reads like "812 (name) Z 1 ...", with the state two places after the bracket.
  // The name may itself contain ")", so the last one is searched for. If the file could not be
  // read, the text is empty and the answer is false.
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// The parameter is the name of the back end, handed to the run fixture as its first argument, so
// each test below runs once per back end.
class WarmRun : public ::testing::TestWithParam<std::string> {
 protected:
  // The run fixture with --warm and the staged packages.
  ChildRun start(std::vector<std::string> args) {
    // The fixed part goes in front, so a test passes only the options that follow "run -r" and the
    // project path.
    args.insert(args.begin(), {DORV_RUN_FIXTURE, GetParam(), "run", "-r", project.str()});
    ::setenv("DORV_TEST_WARM", "1", 1);
    // The variable is set only around this construction, so a child that a test constructs
    // directly does not inherit it.
    ChildRun child(args, project.folder().path());
    ::unsetenv("DORV_TEST_WARM");
    return child;
  }
  RunProject project;
};

TEST_P(WarmRun, NothingOutlivesARunKilledOutright) {
  project.container("");
  // The script logs its own process id and its parent's, which under --warm is the script server,
  // then sleeps so that both are still alive when the run is killed.
  project.script("waits", "rec('pids ' + str(os.getpid()) + ' ' + str(os.getppid()))\ntime.sleep(60)");
  project.associate("", {{"waits", 0}});
  ChildRun child = start({});
  std::string pids;
  ASSERT_TRUE(eventually([&] {
    for (const auto& line : project.log()) {
      if (line.rfind("pids ", 0) == 0) pids = line.substr(5);
    }
    return !pids.empty();
  }));
  // For the line "pids 812 811" the loop kept "812 811"; the part before the space is the script
  // and the part after it the server.
  const pid_t script = std::stoi(pids.substr(0, pids.find(' ')));
  const pid_t server = std::stoi(pids.substr(pids.find(' ') + 1));
  // If the run had started the script itself, the parent would be the run, and the checks below
  // would say nothing about a server.
  ASSERT_NE(server, child.pid());
  ::kill(child.pid(), SIGKILL);
  child.wait();
  EXPECT_TRUE(eventually([&] { return process_ended(server); })) << "the script server was left running";
  EXPECT_TRUE(eventually([&] { return process_ended(script); })) << "the script was left running";
}

TEST_P(WarmRun, ServerEndsWithTheRun) {
  project.container("");
  project.script("parent", "rec('server ' + str(os.getppid()))");
  project.associate("", {{"parent", 0}});
  ChildRun child = start({});
  EXPECT_EQ(child.wait(), 0) << child.err();
  EXPECT_EQ(child.err(), "");
  // 0 stands for "no line found". It must be ruled out before process_ended, because kill with
  // process id 0 addresses the caller's own process group.
  pid_t server = 0;
  for (const auto& line : project.log()) {
    if (line.rfind("server ", 0) == 0) server = std::stoi(line.substr(7));
  }
  ASSERT_NE(server, 0);
  // Asked once, without polling: the server must already have ended when the run returns, not some
  // time later.
  EXPECT_TRUE(process_ended(server));
}

TEST_P(WarmRun, AFailingPreloadEndsTheRunNamingTheModule) {
  project.container("");
  project.script("never");
  project.associate("", {{"never", 0}});
  // The first module can be imported and the second cannot; the error must name the one that
  // failed.
  ChildRun child = start({"--preload", "json,no_such_module_for_dorv"});
  EXPECT_EQ(child.wait(), 1);
  EXPECT_EQ(child.err(),
            "DorvError: Could not start the script server: Could not preload module 'no_such_module_for_dorv': "
            "ModuleNotFoundError: No module named 'no_such_module_for_dorv'\n");
  EXPECT_TRUE(project.started().empty());
}

TEST_P(WarmRun, PreloadNeedsWarmAndModuleNames) {
  project.container("");
  ChildRun bad_name = start({"--preload", "os;touch x"});
  EXPECT_EQ(bad_name.wait(), 1);
  EXPECT_EQ(bad_name.err(), "ValueError: --preload: 'os;touch x' is not a module name.\n");
  // Built without start, so that --warm is absent and --preload stands alone.
  ChildRun without({DORV_RUN_FIXTURE, GetParam(), "run", "-r", project.str(), "--preload", "json"},
                   project.folder().path());
  EXPECT_NE(without.wait(), 0);
  EXPECT_NE(without.err().find("--preload requires --warm"), std::string::npos) << without.err();
}

// A script server that dies while its script runs (killed outright, as the
// kernel's out-of-memory killer does) fails that script: counted, recorded
// in the state, the events file and the run's list, never up to date.
TEST_P(WarmRun, AScriptWhoseServerDiesFailed) {
  namespace fs = std::filesystem;
  project.container("");
  project.container("b");
  project.script("root");
  // Signal 9 gives the server no chance to clean up or report. The sleep keeps the script from
  // finishing normally before the loss of its server is noticed.
  project.script("kills", "os.kill(os.getppid(), 9)\ntime.sleep(30)");
  project.associate("", {{"root", 0}});
  project.associate("b", {{"kills", 0}});
  const std::string events = project.str(".dorv/events.jsonl");
  const std::string logs = project.str("logs");
  ChildRun child = start({"--changed", "--keep-going", "--events", events, "--log-dir", logs});
  EXPECT_EQ(child.wait(), 1);
  EXPECT_NE(child.err().find("The script server stopped unexpectedly"), std::string::npos) << child.err();
  EXPECT_NE(child.out().find("1 script ran, 1 failed, 0 skipped in 1 Container, "), std::string::npos) << child.out();
  // b lies below the root and runs first. Even with --keep-going its failure keeps the script of
  // the Container above from starting.
  EXPECT_FALSE(project.logged("start root"));

  std::vector<core::Json> lines;
  std::istringstream text(read_text(events));
  for (std::string line; std::getline(text, line);) lines.push_back(core::Json::parse(line));
  // Guards the index size() - 2 below, which would wrap around on a shorter list. The last two
  // events must be the script's end and then the run's end.
  ASSERT_GE(lines.size(), 3u);
  const core::Json& ended = lines[lines.size() - 2];
  EXPECT_EQ(ended["event"], "script-ended");
  EXPECT_EQ(ended["container"], project.str("b"));
  EXPECT_EQ(ended["failed"], true);
  EXPECT_EQ(lines.back()["event"], "run-ended");
  EXPECT_EQ(lines.back()["status"], "failed");
  EXPECT_EQ(lines.back()["failed"], 1);

  // A directory iterator pair fills the vector with the entries of the log folder; this one run
  // must have made exactly one.
  const std::vector<fs::path> runs(fs::directory_iterator(logs), fs::directory_iterator{});
  ASSERT_EQ(runs.size(), 1u);
  const core::Json list = core::Json::parse(read_text(runs[0] / ".dorv-run.json"));
  ASSERT_EQ(list["scripts"].size(), 1u);
  EXPECT_EQ(list["scripts"][0]["status"], "failed");
  EXPECT_EQ(list["failed"], 1);

  // The second child gets a folder of its own, apart from the one the first child was given.
  fs::create_directories(project.folder().path() / "status");
  ChildRun status({DORV_EXE, "status", "-r", project.str()}, project.folder().path() / "status");
  // Here status 1 is the wanted answer: the failed script was not recorded as up to date, so a
  // further run would have work to do.
  EXPECT_EQ(status.wait(), 1) << "something would run: " << status.err();
  EXPECT_NE(status.out().find("b: last run failed"), std::string::npos) << status.out();
}

// The last argument names each instance after its back end, as in
// "AScriptWhoseServerDiesFailed/async". GoogleTest allows only letters, digits and underscores
// there, so a new value must keep to these.
INSTANTIATE_TEST_SUITE_P(BothBackEnds, WarmRun, ::testing::Values(std::string("multithread"), std::string("async")),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace dorv::cli
