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
//
// Where the stream may go: a path outside the project, or a file of its own
// in the project's .dorv folder; inside the project tree any file would be a
// change that every --changed runs again. A file the project uses (an object
// file, `_scripts.json`, a note, an Asset's data file, a listed script, the
// run's own files in .dorv) is refused by identity (device and inode), so no
// other name or link of it gets through. A FIFO is opened without waiting:
// one that no program reads is refused at once. A character device takes
// the stream (/dev/null); a block device is refused. A write that fails (a
// full disk) ends the writing, not the run: failed() tells the run command,
// which says so once and ends with a non-zero status.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/run_event.hpp"

namespace dorv::store {
class LocalDB;
}

namespace dorv::analysis {

struct RunSummary;

// "2026-01-31T12:00:00.000Z".
std::string utc_text(std::chrono::system_clock::time_point time);

class RunEvents {
 public:
  // Opens nothing yet: open() does, once the project is loaded.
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

  // Before anything of the run is written: refuses (DorvError naming the
  // path) a file the loaded project `db` uses, then creates or empties it.
  // A refused path is left exactly as it was. OsError naming it when it
  // cannot be opened. Until then every line is dropped.
  void open(const store::LocalDB& db);
  // "PATH: No space left on device": the first write that failed, after
  // which nothing more is written; empty while every line went out.
  std::string failed() const;

 private:
  void write(RunEvent::Body body);

  std::filesystem::path path_;
  mutable std::mutex mutex_;
  int fd_ = -1;
  bool ended_ = false;
  std::string failed_;
};

// Refuses (DorvError) by its name, before the run takes its lock, an events
// path inside the tree of the project `root` lies in (outside its .dorv
// folder), one of the run's own files in .dorv, a link in or into .dorv, a
// project file's name, or a folder. RunEvents::open() checks the rest.
void check_events_path(const std::filesystem::path& path, const std::string& root);

}  // namespace dorv::analysis
