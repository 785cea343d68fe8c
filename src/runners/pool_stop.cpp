/*
 * Turns a SIGINT, a SIGTERM or a direct stop() into an orderly end of the evaluations under way.
 * Evaluations register by holding an Activation, Sequential or LoopActivation, and stop() reads
 * that shared State under its mutex to choose between wrapping up and ending the running scripts.
 * The stop policy decides whether the program then exits or the evaluations return to their
 * caller. In the second case the last registration to go clears the stop.
 */
#include "runners/pool_stop.hpp"

#include <uv.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "runners/before_exit.hpp"
#include "runners/default_script_error.hpp"
#include "runners/running_scripts.hpp"
#include "runners/stop_policy.hpp"

namespace dorv::runners {

struct PoolStop::State {
  std::mutex mutex;
  bool installed = false;
  StopRequests stops;
  int sequential = 0;
  bool pooled = false;  // a pooled evaluation ran: its handlers stay in charge
  std::vector<std::shared_ptr<WorkerPool>> active;
  // Borrowed pointers: a target must outlive its LoopActivation, which removes it.
  std::vector<PoolStop::LoopTarget*> loops;  // under the policy that returns
};

PoolStop::State& PoolStop::state() const {
  // Never destroyed: the signal thread may still run while the process exits.
  static State* state = new State;
  return *state;
}

PoolStop& PoolStop::instance() {
  static PoolStop* stop = new PoolStop;
  return *stop;
}

// _Exit skips atexit handlers and static destructors, so the streams are flushed by hand, after
// the registered work so that its output gets out too.
void exit_now(int status) {
  run_before_exit();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

void PoolStop::install() {
  // A run that returns to its caller leaves the process's signals alone.
  if (!stop_policy().exits()) return;
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.installed) return;
  s.installed = true;
  // The loop and its handles live as long as the process.
  auto* loop = new uv_loop_t;
  // libuv calls the handler on the detached thread as ordinary code, not in signal context, so
  // stop() may lock and print there.
  uv_loop_init(loop);
  for (int signum : {SIGINT, SIGTERM}) {
    auto* handle = new uv_signal_t;
    uv_signal_init(loop, handle);
    uv_signal_start(
        handle, [](uv_signal_t*, int number) { PoolStop::instance().stop(number); }, signum);
  }
  std::thread([loop] { uv_run(loop, UV_RUN_DEFAULT); }).detach();
}

bool PoolStop::requested() const {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.stops.requested();
}

namespace {
// Ends the program as `signum` would have without a handler.
[[noreturn]] void exit_by_signal(int signum) {
  run_before_exit();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // With the default action restored, the parent process sees a death by signal; the _Exit line is
  // reached only if raise returns, giving 130 for SIGINT (2).
  std::signal(signum, SIG_DFL);
  std::raise(signum);
  std::_Exit(128 + signum);
}
}  // namespace

void PoolStop::stop(int signum) {
  note_stop();
  if (!stop_policy().exits()) return stop_and_return(signum);
  State& s = state();
  std::vector<std::shared_ptr<WorkerPool>> pools;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.stops.ending_scripts()) return;
    if (!s.pooled && s.sequential == 0) exit_by_signal(signum);
    if (s.sequential > 0 && s.active.empty()) {
      // Recorded before unlocking, so a further signal returns at the check above while the
      // scripts are being ended.
      s.stops.end_now();
      lock.unlock();
      running_scripts::terminate(signum);
      exit_by_signal(signum);
    }
    if (s.stops.request() == StopStep::end_scripts) {
      // A second signal: the running scripts are not waited for any more.
      lock.unlock();
      running_scripts::terminate(SIGTERM);
      exit_now(s.stops.exit_status());
    }
    // Copied so that shutdown runs without the mutex, with the pools kept alive meanwhile; the
    // program then ends in ~Activation.
    pools = s.active;
    print_line("\nWrapping up, please wait...");
    if (pools.empty()) exit_now(s.stops.exit_status());
  }
  for (auto& pool : pools) pool->shutdown(false, true);
}

void PoolStop::stop_and_return(int signum) {
  State& s = state();
  std::vector<std::shared_ptr<WorkerPool>> pools;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.stops.ending_scripts() || (s.active.empty() && s.sequential == 0 && s.loops.empty())) return;
    if (s.stops.requested() || (s.active.empty() && s.sequential > 0)) {
      // A second request, or a sequential evaluation: the running scripts end now.
      s.stops.end_now();
      for (LoopTarget* loop : s.loops) loop->stop_requested(StopStep::end_scripts);
      // With no pool active the scripts get the signal that came, otherwise SIGTERM.
      const int signal = s.active.empty() ? signum : SIGTERM;
      lock.unlock();
      running_scripts::end_all(signal);
      return;
    }
    s.stops.request();
    pools = s.active;
    // Called with the mutex held, so no target can unregister midway; stop_requested must not
    // register or unregister on this thread.
    for (LoopTarget* loop : s.loops) loop->stop_requested(StopStep::wrap_up);
    print_line("\nWrapping up, please wait...");
  }
  for (auto& pool : pools) pool->shutdown(false, true);
}

// The caller holds the mutex and has already removed its own entry.
void PoolStop::ended_and_returned(State& s) {
  // The last evaluation that watched the stop is over: the next one starts afresh.
  if (stop_policy().exits() || !s.active.empty() || s.sequential > 0 || !s.loops.empty()) return;
  s.stops.reset();
  running_scripts::reopen();
}

PoolStop::Activation::Activation(std::shared_ptr<WorkerPool> pool) : pool_(std::move(pool)) {
  State& s = PoolStop::instance().state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.active.push_back(pool_);
  s.pooled = true;
  // A pool registered after the request was not in the copy stop() took, so it is shut down here.
  if (s.stops.requested()) pool_->shutdown(false, true);
}

PoolStop::Activation::~Activation() {
  State& s = PoolStop::instance().state();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::erase(s.active, pool_);
  if (s.stops.requested() && stop_policy().exits()) exit_now(s.stops.exit_status());
  ended_and_returned(s);
}

PoolStop::Sequential::Sequential() {
  State& s = PoolStop::instance().state();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.sequential;
}

PoolStop::Sequential::~Sequential() {
  State& s = PoolStop::instance().state();
  std::lock_guard<std::mutex> lock(s.mutex);
  --s.sequential;
  ended_and_returned(s);
}

PoolStop::LoopActivation::LoopActivation(LoopTarget& target) : target_(target) {
  State& s = PoolStop::instance().state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.loops.push_back(&target_);
  // A loop that arrives late is told the stage the stop has already reached.
  if (s.stops.ending_scripts()) {
    target_.stop_requested(StopStep::end_scripts);
  } else if (s.stops.requested()) {
    target_.stop_requested(StopStep::wrap_up);
  }
}

PoolStop::LoopActivation::~LoopActivation() {
  State& s = PoolStop::instance().state();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::erase(s.loops, &target_);
  ended_and_returned(s);
}

}  // namespace dorv::runners
