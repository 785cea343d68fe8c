#pragma once
// The run's progress as a stream a program can follow (`run --events PATH`):
// one JSON object per line, written and flushed as each thing happens.
//   {"event": "run-started", "time": T, "root": ROOT, "containers": [ID, ...], "scripts": N}
//   {"event": "script-started", "time": T, "container": ID, "script": PATH, "log": PATH?}
//   {"event": "script-skipped", "time": T, "container": ID, "script": PATH}
//   {"event": "script-ended", "time": T, "container": ID, "script": PATH, "exit_status": N|null,
//    "failed": B, "seconds": S, "log": PATH?}
//   {"event": "run-ended", "time": T, "status": "succeeded"|"failed"|"interrupted", "ran": N,
//    "failed": N, "skipped": N, "up_to_date": N, "seconds": S}
// T is UTC, "2026-01-31T12:00:00.000Z". "containers" lists the Containers
// whose scripts will run, in finishing order. "run-ended" is the last line
// however the run ends ("interrupted": stopped by a signal, also one that
// ends the program); nothing is written after it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace dorv::analysis {

struct RunSummary;

enum class RunEnding { succeeded, failed, interrupted };

// "2026-01-31T12:00:00.000Z".
std::string utc_text(std::chrono::system_clock::time_point time);

class RunEvents {
 public:
  // Creates or empties `path`; OsError naming it when it cannot be written.
  explicit RunEvents(const std::filesystem::path& path);
  ~RunEvents();
  RunEvents(const RunEvents&) = delete;
  RunEvents& operator=(const RunEvents&) = delete;

  void run_started(const std::string& root, const std::vector<std::string>& containers, std::size_t scripts);
  void script_started(const std::string& container, const std::string& script, const std::string& log);
  void script_skipped(const std::string& container, const std::string& script);
  // `exit_status` absent: the script could not start.
  void script_ended(const std::string& container, const std::string& script, std::optional<int> exit_status,
                    double seconds, const std::string& log);
  // The last line: later ones are dropped.
  void run_ended(const RunSummary& summary, RunEnding ending);

 private:
  void write(core::Json line);

  std::filesystem::path path_;
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  bool ended_ = false;
};

// Refuses (DorvError) an events path where the run keeps its own files: the
// project's .dorv folder, or a project file of the folder format.
void check_events_path(const std::filesystem::path& path, const std::string& root);

}  // namespace dorv::analysis
