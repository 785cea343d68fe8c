#include "runners/logging.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>

#include "core/json.hpp"
#include "core/terminal_text.hpp"

namespace dorv::runners {

namespace {
std::atomic<bool> configured{false};
std::mutex log_mutex;
std::set<std::string>& silenced() {
  static std::set<std::string> names;
  return names;
}
long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void configure_logging() { configured = true; }
bool logging_configured() { return configured; }

void log_info(const std::string& logger, const std::string& message) {
  if (!configured) return;
  std::lock_guard<std::mutex> lock(log_mutex);
  if (silenced().count(logger)) return;
  // One write per record, so lines from several threads never mix.
  // Names and paths in the message may hold control characters: shown escaped.
  const std::string line = "INFO:" + logger + ":" + core::escape_controls(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void silence_logger(const std::string& logger) {
  std::lock_guard<std::mutex> lock(log_mutex);
  silenced().insert(logger);
}

Stopwatch::Stopwatch() : start_ns_(now_ns()) {}

std::string Stopwatch::seconds() const {
  return core::shortest_double(static_cast<double>(now_ns() - start_ns_) / 1e9);
}

}  // namespace dorv::runners
