#pragma once
// The stop procedure of thread-pool evaluations, process-wide. Pooled: on
// SIGINT or SIGTERM print "\nWrapping up, please wait...", cancel every
// queued subtree evaluation, refuse new ones, and end the program with
// status 0 once the running ones have ended; a second signal terminates the
// running scripts (SIGTERM, SIGKILL after kill_grace()), reaps them and
// ends the program with status 130. Sequential: the signal goes on to the
// running script, which is reaped; then the program ends by that signal.
// That is the `dorv` program's stop policy (stop_policy.hpp). Under the
// policy that returns, stop() is called by the caller (no signal is
// watched), nothing ends the program, and the evaluation throws
// EvaluationCancelled; a sequential one, or a second stop, ends the
// running scripts at once.
#include <memory>

#include "runners/worker_pool.hpp"

namespace dorv::runners {

class PoolStop {
 public:
  static PoolStop& instance();

  // Installs the signal handlers once; they stay for the rest of the process.
  // Does nothing unless the stop policy exits.
  void install();
  bool requested() const;

  // While an owning evaluation is active it ends the program itself (see
  // Activation); with none active a signal ends the program at once.
  class Activation {
   public:
    explicit Activation(std::shared_ptr<WorkerPool> pool);
    // Ends the program with status 0 when a stop was requested meanwhile
    // (under the policy that exits).
    ~Activation();
    Activation(const Activation&) = delete;
    Activation& operator=(const Activation&) = delete;

   private:
    std::shared_ptr<WorkerPool> pool_;
  };

  // Marks a sequential evaluation on the main thread while it lasts.
  class Sequential {
   public:
    Sequential();
    ~Sequential();
    Sequential(const Sequential&) = delete;
    Sequential& operator=(const Sequential&) = delete;
  };

  // The stop procedure itself (the signal handlers call it; an in-process
  // caller calls it to stop the running evaluation).
  void stop(int signum);

 private:
  PoolStop() = default;
  struct State;
  State& state() const;
  void stop_and_return(int signum);
  static void ended_and_returned(State& s);
};

// Runs the work of every living BeforeExit (before_exit.hpp), flushes the
// standard streams and ends the process with `status` at once.
[[noreturn]] void exit_now(int status);

}  // namespace dorv::runners
