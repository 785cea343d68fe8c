#pragma once
// Work that a stop must not cut short. The `dorv` program's stop procedures
// end it from within an evaluation (exit_now(), the end by a signal), so
// what a caller does after the evaluation (the run command's state, summary
// and events file) would never happen: while a BeforeExit lives, the end of
// the program runs its work first, once, on the thread that ends it. Each
// stop is also counted, so a run that wraps up and returns (the concurrent
// evaluator, a run inside another process) can tell it was stopped.
#include <functional>

namespace dorv::runners {

class BeforeExit {
 public:
  explicit BeforeExit(std::function<void()> work);
  // Waits while the end of the program runs the work.
  ~BeforeExit();
  BeforeExit(const BeforeExit&) = delete;
  BeforeExit& operator=(const BeforeExit&) = delete;

  // True once a stop was requested since this was made.
  bool stopped() const;

 private:
  friend void run_before_exit();
  std::function<void()> work_;
  unsigned long stops_;
};

// How many stops were requested in this process so far.
unsigned long stops_requested();
// Called by the stop procedures when a stop is requested (SIGINT, SIGTERM, PoolStop::stop).
void note_stop();
// Called by the stop procedures just before they end the program: the work
// of every living BeforeExit, once; a failing work does not keep the
// program from ending.
void run_before_exit();

}  // namespace dorv::runners
