/*
 * Counts started and ended scripts and shows the counts either as one redrawn terminal line or as
 * plain lines at intervals. Script events change the counters and ask for a draw, while a ticker
 * thread does the same on a timer so that the elapsed time moves on between events. One mutex
 * guards the counters and the stopping flag; two others keep plain lines and calls to stop() from
 * overlapping. The counter mutex is not recursive, so it has to be released before anything that
 * formats the line.
 */
#include "cli/progress_display.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#ifdef _WIN32
#include <io.h>
#define DORV_ISATTY _isatty
#define DORV_FILENO _fileno
#else
#include <unistd.h>
#define DORV_ISATTY isatty
#define DORV_FILENO fileno
#endif

namespace dorv::cli {

bool is_terminal(std::FILE* stream) { return DORV_ISATTY(DORV_FILENO(stream)) != 0; }

ProgressStyle progress_style(bool terminal, const char* no_color, const char* term) {
  // An empty NO_COLOR counts as not set, and a missing TERM does not count as dumb.
  const bool colourless = no_color != nullptr && *no_color != '\0';
  const bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
  return terminal && !colourless && !dumb ? ProgressStyle::redrawn : ProgressStyle::lines;
}

ProgressStyle progress_style(std::FILE* stream) {
  return progress_style(is_terminal(stream), std::getenv("NO_COLOR"), std::getenv("TERM"));
}

// The thread starts running tick() at once and reads the other members, so ticker_ must stay the
// last member declared: members are initialised in that order.
ProgressDisplay::ProgressDisplay(std::FILE* stream, std::string unit, bool show_pending, ProgressStyle style,
                                 Clock::duration interval)
    : stream_(stream), unit_(std::move(unit)), show_pending_(show_pending), style_(style), interval_(interval),
      ticker_([this] { tick(); }) {}

ProgressDisplay::~ProgressDisplay() { stop(); }

void ProgressDisplay::stop() {
  {
    // Setting the flag under the mutex keeps the ticker from missing the wake-up between its check
    // and its wait.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The join happens without mutex_, which the ticker needs to leave its wait. This second lock
  // keeps two callers from joining the same thread; a later call finds it no longer joinable.
  std::lock_guard<std::mutex> lock(stop_mutex_);
  if (ticker_.joinable()) ticker_.join();
  if (cleared_) return;
  cleared_ = true;
  if (style_ == ProgressStyle::lines) return;  // nothing on the stream to clear
  // Returns to the first column and erases to the end of the line, leaving the cursor where other
  // output can start.
  std::fputs("\r\x1b[K", stream_);
  std::fflush(stream_);
}

void ProgressDisplay::set_total(std::size_t total) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    total_ = total;
  }
  // Called after the inner block has released the mutex; drawing locks it again and would deadlock
  // otherwise.
  draw();
}

runners::ScriptEvents ProgressDisplay::events() {
  runners::ScriptEvents events;
  events.started = [this] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++running_;
    }
    draw();
  };
  events.ended = [this](bool failed) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The count is unsigned, so an end without a matching start must not take it below zero.
      if (running_ > 0) --running_;
      ++done_;
      if (failed) ++failed_;
    }
    draw();
  };
  return events;
}

std::string ProgressDisplay::line() const { return line_at(Clock::now()); }

std::string ProgressDisplay::line_at(Clock::time_point now) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const double seconds = std::chrono::duration<double>(now - start_).count();
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.1f s", seconds);
  std::string text = unit_ + " " + std::to_string(done_) + "/" + std::to_string(total_) + " done, " +
                     std::to_string(running_) + " running, ";
  if (show_pending_) {
    // With 10 in total, 3 done and 2 running, 5 are pending. Before the total is known the
    // comparison fails and gives 0 instead of a wrapped-around huge number.
    const std::size_t pending = total_ > done_ + running_ ? total_ - done_ - running_ : 0;
    text += std::to_string(pending) + " pending, ";
  }
  return text + std::to_string(failed_) + " failed, " + elapsed;
}

void ProgressDisplay::draw() {
  // A line when one is due: at most one per interval.
  if (style_ == ProgressStyle::lines) return tick_at(Clock::now());
  const std::string text = "\r\x1b[K" + line();
  std::lock_guard<std::mutex> lock(mutex_);
  // Checked under the same lock as the write, so no redraw can follow once stop() has set the flag
  // and gone on to clear the line.
  if (stopping_) return;
  std::fputs(text.c_str(), stream_);
  std::fflush(stream_);
}

void ProgressDisplay::tick_at(Clock::time_point now) {
  // draw() and tick_at() hand over to each other for opposite styles, so the call passes across
  // once and cannot loop.
  if (style_ != ProgressStyle::lines) return draw();
  // One writer at a time, so lines come out whole and in their order.
  std::lock_guard<std::mutex> writing(write_mutex_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // last_line_ begins at the start time, so a short run prints nothing. With a one-minute
    // interval a call at 59.9 s is skipped, one at 60.4 s writes, and the next line is due at
    // 120.4 s.
    if (stopping_ || now - last_line_ < interval_) return;
    last_line_ = now;
  }
  const std::string text = line_at(now) + "\n";
  std::fputs(text.c_str(), stream_);
  std::fflush(stream_);
}

void ProgressDisplay::tick() {
  // Lines are due once per interval; a second is close enough to it.
  const Clock::duration period =
      style_ == ProgressStyle::redrawn
          ? Clock::duration(std::chrono::milliseconds(250))
          : std::clamp<Clock::duration>(interval_, std::chrono::milliseconds(10), std::chrono::seconds(1));
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (wake_.wait_for(lock, period, [this] { return stopping_; })) break;
    // tick_at() locks this mutex itself, so it must be free during the call.
    lock.unlock();
    tick_at(Clock::now());
    lock.lock();
  }
}

}  // namespace dorv::cli
