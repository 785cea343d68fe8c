#pragma once
// One line of progress on a terminal's standard error while scripts run:
// "Scripts 3/10 done, 2 running, 0 failed, 4.2 s", or for jobs on a cluster
// "Jobs 3/10 done, 2 running, 5 pending, 0 failed, 4.2 s". Redrawn on every script
// event and a few times a second; cleared at the end.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "runners/script_events.hpp"

namespace dorv::cli {

class ProgressDisplay {
 public:
  // `unit` names what is counted ("Jobs" for a run on a cluster, whose
  // waiting ones are shown as pending).
  explicit ProgressDisplay(std::FILE* stream, std::string unit = "Scripts", bool show_pending = false);
  // Stops and clears the line (stop()).
  ~ProgressDisplay();
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  void set_total(std::size_t total);
  // Events that feed the display; safe from any thread.
  runners::ScriptEvents events();

  // Clears the line and draws no more; events still count. Safe from any
  // thread, once or more (a stop may end the program while scripts run).
  void stop();

  // The line as drawn now.
  std::string line() const;

 private:
  void draw();
  void tick();

  std::FILE* stream_;
  const std::string unit_;
  const bool show_pending_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::mutex stop_mutex_;  // one stop() at a time
  bool cleared_ = false;
  std::size_t total_ = 0;
  std::size_t done_ = 0;
  std::size_t running_ = 0;
  std::size_t failed_ = 0;
  std::thread ticker_;
};

// True when the stream is a terminal (never for a captured stream).
bool is_terminal(std::FILE* stream);

}  // namespace dorv::cli
