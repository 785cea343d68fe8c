// The stop procedure's decisions and its order, with a fake clock and fake
// scripts: what each request does, which signals go to which script and
// when the grace is up.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "runners/stop_procedure.hpp"

namespace dorv::runners {
namespace {

TEST(StopRequests, WrapUpThenEndTheScriptsThenNothing) {
  StopRequests stops;
  EXPECT_FALSE(stops.requested());
  EXPECT_EQ(stops.request(), StopStep::wrap_up);
  EXPECT_TRUE(stops.requested());
  EXPECT_FALSE(stops.ending_scripts());
  EXPECT_EQ(stops.exit_status(), 0);
  EXPECT_EQ(stops.request(), StopStep::end_scripts);
  EXPECT_TRUE(stops.ending_scripts());
  EXPECT_EQ(stops.exit_status(), 130);
  EXPECT_EQ(stops.request(), StopStep::none);
  stops.reset();
  EXPECT_EQ(stops.request(), StopStep::wrap_up);
  stops.end_now();
  EXPECT_EQ(stops.request(), StopStep::none);
}

// Scripts by pid; a wait reaps those listed for it.
struct FakeScripts {
  using Clock = ScriptEnding::Clock;
  std::set<int> running;
  std::vector<std::set<int>> reaped_in_wait;  // per wait, in turn
  std::vector<std::string> log;
  Clock::time_point start = Clock::time_point(std::chrono::seconds(100));

  ScriptEnding ending() {
    ScriptEnding e;
    e.running = [this] { return std::vector<int>(running.begin(), running.end()); };
    e.signal = [this](int pid, int signum) { log.push_back(std::to_string(pid) + ":" + std::to_string(signum)); };
    e.now = [this] { return start; };
    e.wait_reaped = [this](std::optional<Clock::time_point> until) {
      log.push_back(
          until ? "wait " +
                      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*until - start).count()) +
                      " ms"
                : "wait");
      if (!reaped_in_wait.empty()) {
        for (int pid : reaped_in_wait.front()) running.erase(pid);
        reaped_in_wait.erase(reaped_in_wait.begin());
      }
      // Without a limit the wait lasts until every script is reaped.
      if (!until) running.clear();
      return running.empty();
    };
    return e;
  }
};

TEST(EndScripts, SignalsEveryScriptThenKillsOnlyThoseLeftWhenTheGraceIsUp) {
  struct Case {
    const char* what;
    std::set<int> running;
    std::vector<std::set<int>> reaped_in_wait;
    int signum;
    std::vector<std::string> expected;
  };
  const std::string term = std::to_string(SIGTERM), intr = std::to_string(SIGINT), kill = std::to_string(SIGKILL);
  const std::vector<Case> cases = {
      {"all end in the grace", {11, 12}, {{11, 12}}, SIGTERM, {"11:" + term, "12:" + term, "wait 500 ms"}},
      {"one is left", {11, 12}, {{11}}, SIGTERM, {"11:" + term, "12:" + term, "wait 500 ms", "12:" + kill, "wait"}},
      {"none ends", {11}, {{}}, SIGINT, {"11:" + intr, "wait 500 ms", "11:" + kill, "wait"}},
      {"nothing runs", {}, {}, SIGTERM, {"wait 500 ms"}},
  };
  for (const Case& c : cases) {
    FakeScripts scripts;
    scripts.running = c.running;
    scripts.reaped_in_wait = c.reaped_in_wait;
    end_scripts(scripts.ending(), c.signum, std::chrono::milliseconds(500));
    EXPECT_EQ(scripts.log, c.expected) << c.what;
    EXPECT_TRUE(scripts.running.empty()) << c.what;
  }
}

}  // namespace
}  // namespace dorv::runners
