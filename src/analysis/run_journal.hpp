#pragma once
// The run command's bookkeeping behind --changed, --force, --keep-going and
// --log-dir: skips Containers that are up to date, holds back the scripts of
// a failed Container and of every Container above it, writes each script's
// output to a log, counts what ran, and records the state and the run's
// list when the evaluation is over.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analysis/provenance.hpp"
#include "analysis/run_event.hpp"
#include "analysis/run_control.hpp"
#include "analysis/run_state.hpp"

namespace dorv::analysis {

class RunEvents;

struct JournalOptions {
  bool changed = false;     // skip Containers that are up to date
  bool record = false;      // keep the project's .dorv/state.json
  // The run did not hold the run lock from its start (its caller takes it
  // before finish()): the state is read again then, so another run's record
  // in the meantime is kept.
  bool reload_state = false;
  bool keep_going = false;  // hold back what sits above a failure
  // This run's own log folder (DIR/<run time>); none: no logs. It holds a
  // log per script (<Container>/<script>.log, renamed where a Container's
  // folder has that name) and the run's list, run_list_name.
  std::optional<std::filesystem::path> log_folder;
  // Where each script's start and end is told as it happens (`run --events`).
  std::shared_ptr<RunEvents> events;
  // The state and files read_status_inputs() reads while the project loads.
  std::shared_ptr<std::future<StatusInputs>> inputs;
};

struct RunSummary {
  std::size_t ran = 0;  // scripts started, the failed ones among them
  std::size_t failed = 0;
  std::size_t skipped = 0;     // held back by a failure (--keep-going)
  std::size_t up_to_date = 0;  // not run: their Container was up to date (--changed)
  std::size_t containers = 0;  // Containers that ran at least one script
  double seconds = 0;
};

// "25 scripts ran, 1 failed, 4 skipped in 14 Containers, 7.6 s": the Containers
// are those where a script ran. When up-to-date Containers were passed over,
// their scripts follow: "3 scripts ran, 0 failed, 0 skipped in 3 Containers,
// 997 up to date, 1.2 s".
std::string summary_line(const RunSummary& summary);

// The summary a run's list holds until the run has ended and counted what ran.
inline constexpr const char* unfinished_run_summary =
    "The run has not ended, or it ended before it could count what ran.";

class RunJournal final : public RunControl {
 public:
  explicit RunJournal(JournalOptions options);

  void begin(std::shared_ptr<const store::LocalDB> db, const std::string& root,
             const runners::RunOptions& options) override;
  bool runs(const std::string& container_id) const override;
  bool admit(const runners::ScriptLaunch& launch) override;
  void prepare(runners::ScriptLaunch& launch) override;
  void ended(const runners::ScriptLaunch& launch, const runners::ScriptResult* result) override;
  void failed(const std::string& script_id, const std::string& container_id) override;
  bool reports_exit_status() const override { return options_.keep_going; }

  // After the evaluation, also one that failed: writes the state and the run's list.
  void finish();
  // The run could not get the lock to record: finish() writes no state.
  void skip_recording() { options_.record = false; }
  RunSummary summary() const;
  // The project whose state the run keeps (known after begin()).
  const std::string& project_root() const { return project_root_; }
  // Lines for the user about what the record could not take as done: a file
  // edited while its Container's scripts ran.
  std::vector<std::string> notices() const;

 private:
  struct Tracked {
    std::string relative;
    std::size_t planned = 0;
    std::size_t ended = 0;
    bool failed = false;
    bool held = false;
    std::vector<std::pair<std::string, std::string>> ran;  // (script key, hash)
    std::vector<std::string> failed_keys;
    bool stamping = false;                         // its first script is about to start
    std::size_t prepared = 0;                      // scripts given their provenance note
    std::optional<std::vector<FileStamp>> before;  // stamps before its first script started
    std::optional<std::vector<DigestedStamp>> recorded;  // what its record holds, once its last script ended
  };
  struct Launch {
    std::string script;
    std::string container;
    LaunchStatus status;
    std::optional<int> exit_code;
    std::chrono::system_clock::time_point start;
    std::chrono::system_clock::time_point end;
    std::string log;  // path of its log, when logs are kept
  };

  Launch* find_launch(const std::string& script_id, const std::string& container_id, LaunchStatus status);
  std::string log_path(const Tracked& tracked, const std::string& script_id);
  std::vector<FileStamp> stamps_of(const std::string& container_id, const std::string& relative) const;
  std::vector<DigestedStamp> recorded_files(const std::string& relative, const std::vector<FileStamp>& before,
                                            const std::vector<FileStamp>& after);
  void write_run_list() const;

  JournalOptions options_;
  std::shared_ptr<const store::LocalDB> db_;
  std::string root_;
  std::string project_root_;
  RunState state_;
  std::optional<Digests> digests_;
  std::unique_ptr<ProvenanceRecorder> provenance_;  // when the run records
  std::chrono::steady_clock::time_point clock_start_ = std::chrono::steady_clock::now();
  std::chrono::system_clock::time_point start_ = std::chrono::system_clock::now();
  std::unordered_set<std::string> skipped_;  // up to date: not run
  std::unordered_map<std::string, std::string> parents_;
  OutsideFiles outside_;            // Asset data files outside each Container's folder
  std::vector<std::string> order_;  // Containers with scripts, in finishing order

  mutable std::mutex mutex_;
  std::condition_variable stamped_;  // a Container's files were taken before its first script
  std::unordered_map<std::string, Tracked> tracked_;
  std::unordered_set<std::string> blocked_;
  std::unordered_set<std::string> ran_containers_;
  std::set<std::string> log_names_;
  std::vector<Launch> launches_;
  RunSummary counts_;
  std::optional<double> seconds_;
  std::vector<std::string> notices_;
};

}  // namespace dorv::analysis
