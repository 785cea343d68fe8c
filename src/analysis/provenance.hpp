#pragma once
// How each Asset a script made came about, kept beside the run state: one
// record per Asset in PROJECT/.dorv/provenance/, written by the recording run
// that ran the script, from what the run knows (the run, the Container, the
// script and its hash, the files the Container held when the script started,
// with their digests) and what the script noted (store/provenance_note.hpp:
// its Assets, the interpreter, the versioned modules). `_asset.json` stays as
// it is. Records of Assets that are gone are pruned by the next recording run.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "analysis/file_snapshot.hpp"
#include "core/json.hpp"
#include "core/state_folder.hpp"
#include "runners/script_launcher.hpp"

namespace dorv::analysis {

class Digests;

// The records' folder, relative to the project's .dorv.
inline constexpr const char* provenance_folder_name = "provenance";

// The record's file name for the Asset at `asset` (its folder relative to the
// project root): a digest of the path, so any depth of folders fits one name.
std::string provenance_file_name(const std::string& asset);

// One file the Container held when a script started.
struct ProvenanceInput {
  FileStamp stamp;
  std::uint64_t digest = 0;
  std::string asset;      // the Asset folder that holds it, or ""
  std::string container;  // the Container that holds that Asset (relative), when there is an Asset
};

// The part of a recording run that writes provenance records.
class ProvenanceRecorder {
 public:
  // `project_root`: the project the run records into. `run_start`: when the run began.
  ProvenanceRecorder(std::string project_root, std::chrono::system_clock::time_point run_start);
  // Writes what is still queued.
  ~ProvenanceRecorder();
  ProvenanceRecorder(const ProvenanceRecorder&) = delete;
  ProvenanceRecorder& operator=(const ProvenanceRecorder&) = delete;

  const std::string& run_id() const { return run_id_; }

  // Gives the script its run and its note (environment); `stamps` are the
  // Container's files as the script starts, `container` its path in the
  // project, `script_hash` the script's content hash.
  void prepare(runners::ScriptLaunch& launch, const std::string& container, const std::vector<FileStamp>& stamps,
               const std::string& script_hash, Digests& digests);
  // The script ended with `exit_status` (none when it could not start): a
  // record for each Asset its note names, written on a thread of the
  // recorder's own, so the next script need not wait for it. A later script
  // of the same Container starts (prepare) once they are written.
  void ended(const runners::ScriptLaunch& launch, std::optional<int> exit_status);
  // Once every queued record is written: why one was not.
  std::vector<std::string> notices() const;
  // After the run, once every queued record is written: the records of Assets
  // that no longer exist are removed. Errors are told in `notices`.
  void prune(std::vector<std::string>& notices);

 private:
  struct Started {
    std::string container;
    std::string script;
    std::string hash;
    std::chrono::system_clock::time_point start;
    std::vector<ProvenanceInput> inputs;
  };
  struct Ended {
    std::string note;
    Started started;
    std::optional<int> exit_status;
    std::chrono::system_clock::time_point end;
  };
  // Reads the script's note and writes its records.
  void write_records(const Ended& ended);
  void write_queued();
  // Until nothing is queued or being written (for `container` alone, when given).
  void wait_written(const std::string* container = nullptr) const;
  std::vector<ProvenanceInput> inputs_of(const std::string& container, const std::vector<FileStamp>& stamps,
                                         Digests& digests) const;
  // name -> version from what a note says of each module: [folder, __version__ or null].
  core::Json module_versions(const core::Json& noted);

  // The project's .dorv, opened once; null when the project has none.
  const core::StateFolder* state();

  std::string project_root_;
  std::unique_ptr<core::StateFolder> state_;
  bool state_tried_ = false;
  std::string run_id_;
  std::string run_start_;
  std::string host_;
  mutable std::mutex mutex_;
  std::size_t launches_ = 0;
  std::unordered_map<std::string, Started> started_;          // by note
  std::set<std::string> recorded_;                            // Asset folders recorded by this run
  std::map<std::string, std::vector<std::string>> listings_;  // metadata folders by site folder

  // The records still to write, and their writer.
  mutable std::mutex queue_mutex_;
  mutable std::condition_variable queue_changed_;
  std::deque<Ended> queue_;
  std::map<std::string, std::size_t> unwritten_;  // by Container: queued or being written
  std::vector<std::string> notices_;
  bool closing_ = false;
  std::thread writer_;
};

// A record's list or map under `key`, without a copy; an empty one when it is missing or of another kind.
const core::Json& record_list(const core::Json& record, const char* key);
const core::Json& record_map(const core::Json& record, const char* key);

// The version in the name of the distribution metadata folder for `name`
// among `entries` (a site folder's names: "name-1.2.3.dist-info", "name-1.2.3-py3.11.egg-info"); "" when none.
std::string distribution_version(const std::vector<std::string>& entries, const std::string& name);

// The record of the Asset at `asset` (relative to the project root); nothing
// when it has none. A record that cannot be read throws ValueError naming it.
std::optional<core::Json> read_provenance(const std::string& project_root, const std::string& asset);

// Whether what made an Asset is still as it was.
struct ProvenanceStatus {
  bool script_changed = false;
  std::vector<std::string> changed_inputs;  // paths, in the record's order
  std::vector<std::string> removed_inputs;
  bool current() const { return !script_changed && changed_inputs.empty() && removed_inputs.empty(); }
  // "current", "out of date: script changed", "out of date: input changed: PATH", ...
  std::string text() const;
};
ProvenanceStatus provenance_status(const std::string& project_root, const core::Json& record);

// The Asset that `path` (an Asset folder or its data file) names: its folder
// relative to the project root, and that root. DorvError naming the path when
// it is no Asset of a project.
struct AssetPlace {
  std::string project_root;
  std::string asset;
};
AssetPlace asset_place(const std::string& path);

// The Asset folders a record names among its inputs that it was made from
// directly: those no other input Asset with a record was made from.
std::vector<std::string> direct_input_assets(const std::string& project_root, const core::Json& record);

// A few lines a person reads: what made the Asset, when, from what, with
// what, and whether it is still current.
std::string provenance_summary(const core::Json& record, const ProvenanceStatus& status);
// One line: "Made by summarise_day.py on 4 June 2026 from 1 file; current".
std::string provenance_line(const core::Json& record, const ProvenanceStatus& status);
// That line for the Asset in `asset_folder` (absolute), as a tooltip shows it;
// nothing when it has no record or the record cannot be read.
std::optional<std::string> asset_provenance_line(const std::string& asset_folder);

}  // namespace dorv::analysis
