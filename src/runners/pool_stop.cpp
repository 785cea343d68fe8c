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
  bool requested = false;
  bool terminating = false;
  int sequential = 0;
  bool pooled = false;  // a pooled evaluation ran: its handlers stay in charge
  std::vector<std::shared_ptr<WorkerPool>> active;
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
  return s.requested;
}

namespace {
// Ends the program as `signum` would have without a handler.
[[noreturn]] void exit_by_signal(int signum) {
  run_before_exit();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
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
    if (s.terminating) return;
    if (!s.pooled && s.sequential == 0) exit_by_signal(signum);
    if (s.sequential > 0 && s.active.empty()) {
      s.terminating = true;
      lock.unlock();
      running_scripts::terminate(signum);
      exit_by_signal(signum);
    }
    if (s.requested) {
      // A second signal: the running scripts are not waited for any more.
      s.terminating = true;
      lock.unlock();
      running_scripts::terminate(SIGTERM);
      exit_now(130);
    }
    s.requested = true;
    pools = s.active;
    print_line("\nWrapping up, please wait...");
    if (pools.empty()) exit_now(0);
  }
  for (auto& pool : pools) pool->shutdown(false, true);
}

void PoolStop::stop_and_return(int signum) {
  State& s = state();
  std::vector<std::shared_ptr<WorkerPool>> pools;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.terminating || (s.active.empty() && s.sequential == 0)) return;
    if (s.requested || s.active.empty()) {
      // A second request, or a sequential evaluation: the running scripts end now.
      s.requested = true;
      s.terminating = true;
      lock.unlock();
      running_scripts::end_all(s.active.empty() ? signum : SIGTERM);
      return;
    }
    s.requested = true;
    pools = s.active;
    print_line("\nWrapping up, please wait...");
  }
  for (auto& pool : pools) pool->shutdown(false, true);
}

void PoolStop::ended_and_returned(State& s) {
  // The last evaluation that watched the stop is over: the next one starts afresh.
  if (stop_policy().exits() || !s.active.empty() || s.sequential > 0) return;
  s.requested = false;
  s.terminating = false;
  running_scripts::reopen();
}

PoolStop::Activation::Activation(std::shared_ptr<WorkerPool> pool) : pool_(std::move(pool)) {
  State& s = PoolStop::instance().state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.active.push_back(pool_);
  s.pooled = true;
  if (s.requested) pool_->shutdown(false, true);
}

PoolStop::Activation::~Activation() {
  State& s = PoolStop::instance().state();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::erase(s.active, pool_);
  if (s.requested && stop_policy().exits()) exit_now(s.terminating ? 130 : 0);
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

}  // namespace dorv::runners
