#pragma once
// The one stop procedure of every evaluator, the thread pool's (PoolStop
// with running_scripts) and the event loop's (the concurrent evaluator): a
// first request wraps up (no new script starts, the running ones end), a
// second ends the running scripts (a signal, SIGKILL to those still running
// after kill_grace()), and where the stop policy ends the program it exits
// with 0 after a wrap-up and 130 after an ending. How each one waits is its
// own (a condition variable, the event loop); what a request does and in
// which order scripts are ended is decided here.
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace dorv::runners {

enum class StopStep { none, wrap_up, end_scripts };

// The requests of one stop, counted. Not locked: its owner's lock guards it.
class StopRequests {
 public:
  // What a new request does: wrap up first, end the scripts second, nothing after.
  StopStep request();
  // Straight to ending the scripts (a sequential run, whose one script takes the signal).
  void end_now() { count_ = 2; }
  bool requested() const { return count_ > 0; }
  bool ending_scripts() const { return count_ > 1; }
  // The program's status once the stop is done.
  int exit_status() const { return ending_scripts() ? 130 : 0; }
  // The next evaluation starts afresh.
  void reset() { count_ = 0; }

 private:
  int count_ = 0;
};

// How the scripts of one evaluation are reached and waited for.
struct ScriptEnding {
  using Clock = std::chrono::steady_clock;
  // The pids of the scripts not reaped yet.
  std::function<std::vector<int>()> running;
  // Sends a signal to a script (its process group): signal_script by default.
  std::function<void(int pid, int signum)> signal;
  // Waits until every script was reaped (true) or `until` has come (false);
  // without `until`, for as long as it takes.
  std::function<bool(std::optional<Clock::time_point> until)> wait_reaped;
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

// `signum` to every running script, then up to `grace` for them to be
// reaped; SIGKILL to those still running then, and the wait for them.
void end_scripts(const ScriptEnding& ending, int signum, std::chrono::milliseconds grace);

}  // namespace dorv::runners
