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
// running scripts at once. An evaluation on an event loop (the concurrent
// evaluator under that policy) is reached the same way through a
// LoopActivation: the first stop lets its running scripts end, a second
// ends them (stop_procedure.hpp).
#include <memory>

#include "runners/stop_procedure.hpp"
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

  // An evaluation on an event loop that a stop reaches from any thread.
  class LoopTarget {
   public:
    virtual ~LoopTarget() = default;
    // Called with PoolStop's lock held, from the thread that stops: hands
    // the step to the loop's thread and returns at once.
    virtual void stop_requested(StopStep step) = 0;
  };

  // Marks an evaluation on an event loop while it lasts (under the policy
  // that returns); one started after a stop was requested wraps up at once.
  class LoopActivation {
   public:
    explicit LoopActivation(LoopTarget& target);
    ~LoopActivation();
    LoopActivation(const LoopActivation&) = delete;
    LoopActivation& operator=(const LoopActivation&) = delete;

   private:
    LoopTarget& target_;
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
