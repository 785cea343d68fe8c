#pragma once
// One line of progress on a terminal's standard error while scripts run:
// "Scripts 3/10 done, 2 running, 0 failed, 4.2 s", or for jobs on a cluster
// "Jobs 3/10 done, 2 running, 5 pending, 0 failed, 4.2 s". Redrawn on every script
// event and a few times a second; cleared at the end. Where no line may be
// redrawn (no terminal, NO_COLOR), the same text as a plain line once per
// interval (a minute), so a long run in a log or a batch job still shows it goes on.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "runners/script_events.hpp"

namespace dorv::cli {

enum class ProgressStyle {
  redrawn,  // one line kept up to date with terminal escapes
  lines,    // a plain line per interval, nothing else
};

class ProgressDisplay {
 public:
  using Clock = std::chrono::steady_clock;
  // `unit` names what is counted ("Jobs" for a run on a cluster, whose
  // waiting ones are shown as pending).
  explicit ProgressDisplay(std::FILE* stream, std::string unit = "Scripts", bool show_pending = false,
                           ProgressStyle style = ProgressStyle::redrawn,
                           Clock::duration interval = std::chrono::minutes(1));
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

  // The line as drawn now, or at `now`.
  std::string line() const;
  std::string line_at(Clock::time_point now) const;

  // What the ticker does at `now` (public for a test with its own clock):
  // the lines style writes a line when an interval has passed since the
  // start or the last line.
  void tick_at(Clock::time_point now);
  Clock::time_point started() const { return start_; }

 private:
  void draw();
  void tick();

  std::FILE* stream_;
  const std::string unit_;
  const bool show_pending_;
  const ProgressStyle style_;
  const Clock::duration interval_;
  const Clock::time_point start_ = Clock::now();
  Clock::time_point last_line_ = start_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::mutex stop_mutex_;   // one stop() at a time
  std::mutex write_mutex_;  // one plain line at a time
  bool cleared_ = false;
  std::size_t total_ = 0;
  std::size_t done_ = 0;
  std::size_t running_ = 0;
  std::size_t failed_ = 0;
  std::thread ticker_;
};

// True when the stream is a terminal (never for a captured stream).
bool is_terminal(std::FILE* stream);

// How progress shows on a stream: redrawn only on a terminal whose user has
// not set NO_COLOR (to anything) and that is not TERM=dumb; plain lines otherwise.
ProgressStyle progress_style(bool terminal, const char* no_color, const char* term);
// The same for a stream, from the environment.
ProgressStyle progress_style(std::FILE* stream);

}  // namespace dorv::cli
