/*
 * Tracks the pids of running scripts in one process-wide Registry, whose mutex and condition
 * variable tie starting, reaping and stopping together. start adds a pid, and ended removes it and
 * wakes the waiters. terminate and end_all set a flag, then signal the scripts and wait for the
 * set to empty. That wait releases the mutex, so other threads must keep calling ended for the
 * scripts they reap.
 */
#include "runners/running_scripts.hpp"

#include <uv.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "core/errors.hpp"
#include "runners/stop_procedure.hpp"

#ifndef _WIN32
#include <signal.h>
#endif

namespace dorv::runners {

namespace {
std::atomic<long long> grace_ms{5000};

struct Registry {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<int> pids;
  bool terminating = false;
  bool closed = false;  // end_all() until reopen()
};

Registry& registry() {
  // Never destroyed: threads may still use it while the process exits.
  static Registry* instance = new Registry;
  return *instance;
}

// The caller must hold the lock. Waiting releases it, so the stopping thread can proceed, and the
// loop sends every wakeup back to waiting.
[[noreturn]] void park(std::unique_lock<std::mutex>& lock) {
  Registry& r = registry();
  for (;;) r.changed.wait(lock);
}
}  // namespace

std::chrono::milliseconds kill_grace() { return std::chrono::milliseconds(grace_ms.load()); }
void set_kill_grace(std::chrono::milliseconds grace) { grace_ms.store(grace.count()); }

int signal_script(int pid, int signum) {
#ifndef _WIN32
  if (::kill(-pid, signum) == 0) return 0;
  // Not (yet) a group leader: the process alone.
  return ::kill(pid, signum) == 0 ? 0 : -errno;
#else
  return uv_kill(pid, signum);
#endif
}

namespace running_scripts {

int start(const std::function<int()>& spawn) {
  Registry& r = registry();
  // Held across the spawn, so a termination never misses a script that is just starting.
  std::unique_lock<std::mutex> lock(r.mutex);
  if (r.terminating) park(lock);
  if (r.closed) throw core::DorvError("The evaluation was stopped; no script starts any more.");
  const int pid = spawn();
  // A pid of 0 or below is not noted: no script would ever be reaped for it, and a stop would wait
  // without end.
  if (pid > 0) r.pids.insert(pid);
  return pid;
}

void ended(int pid) {
  Registry& r = registry();
  std::unique_lock<std::mutex> lock(r.mutex);
  r.pids.erase(pid);
  // Has to come before park, which never returns; the stopping thread waits for this wakeup.
  r.changed.notify_all();
  if (r.terminating) park(lock);
}

namespace {
void signal_and_reap(std::unique_lock<std::mutex>& lock, int signum) {
  Registry& r = registry();
  ScriptEnding ending;
  ending.running = [&r] { return std::vector<int>(r.pids.begin(), r.pids.end()); };
  ending.wait_reaped = [&r, &lock](std::optional<ScriptEnding::Clock::time_point> until) {
    const auto reaped = [&r] { return r.pids.empty(); };
    // Returns false if the deadline passes while scripts remain; without a deadline the wait lasts
    // until the set is empty.
    if (until) return r.changed.wait_until(lock, *until, reaped);
    r.changed.wait(lock, reaped);
    return true;
  };
  end_scripts(ending, signum, kill_grace());
}
}  // namespace

void terminate(int signum) {
  Registry& r = registry();
  std::unique_lock<std::mutex> lock(r.mutex);
  r.terminating = true;
  signal_and_reap(lock, signum);
}

void end_all(int signum) {
  Registry& r = registry();
  std::unique_lock<std::mutex> lock(r.mutex);
  // Set before signalling, because the wait releases the mutex and another thread could otherwise
  // start a script meanwhile.
  r.closed = true;
  signal_and_reap(lock, signum);
}

void reopen() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.closed = false;
}

}  // namespace running_scripts
}  // namespace dorv::runners
