#pragma once
// Information log lines of the evaluators: "INFO:{logger}:{message}" on
// standard error, one line per record, once the process has set up logging.
#include <string>

namespace dorv::runners {

inline constexpr const char* async_logger_name = "dorv_core.runners.runner_async";
inline constexpr const char* root_logger_name = "root";

// Sends information records to standard error from now on; a second call
// does nothing (the first set-up stays).
void configure_logging();
bool logging_configured();

// Writes one record when logging is set up and the named logger is enabled.
void log_info(const std::string& logger, const std::string& message);

// Disables a logger for the rest of the process.
void silence_logger(const std::string& logger);

// Seconds since `start` of a monotonic clock, in the shortest text that
// reads back as the same double.
class Stopwatch {
 public:
  Stopwatch();
  std::string seconds() const;

 private:
  long long start_ns_;
};

}  // namespace dorv::runners
