#pragma once
// The record of a Slurm run: ROOT/.dorv/slurm/<run>/ holds the batch
// scripts, each job's output and error files and `jobs.json` (which jobs
// run which Containers), so a later `dorv status` or `dorv cancel` finds the
// run from any machine that sees the project folder.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "runners/slurm_client.hpp"

namespace dorv::runners::slurm {

struct RecordedJob {
  std::string id;
  std::string name;  // "dorv:<Container path relative to the root>"
  std::string kind;  // "subtrees" or "container"
  std::vector<std::string> containers;
  std::size_t scripts = 0;
  std::vector<std::string> after;  // job ids
  std::string state;               // the last state seen by a waiting run; empty when none
};

struct RunRecord {
  std::string run;
  std::string root;
  std::string created;
  std::vector<RecordedJob> jobs;
};

// ROOT/.dorv/slurm
std::filesystem::path runs_folder(const std::string& root);
std::filesystem::path run_folder(const std::string& root, const std::string& run);

// Makes the folder of a new run and returns its id: the local time
// ("20261215-181700"), with "-2", "-3", ... when that is taken.
std::string create_run(const std::string& root);

// The newest run under `root`; DorvError when there is none.
std::string latest_run(const std::string& root);

core::Json record_json(const RunRecord& record);
// Written atomically as <run folder>/jobs.json.
void write_record(const RunRecord& record);
// `run` empty: the latest. DorvError naming the file when it is missing or not a run record.
RunRecord read_record(const std::string& root, const std::string& run);

// A job's state as the controller knows it; when the controller has purged
// it, from the exit status the job left (COMPLETED or FAILED) or the state
// recorded by the run that waited for it; else UNKNOWN.
JobState known_state(const RunRecord& record, const RecordedJob& job, const std::map<std::string, JobState>& live);

// The exit status file a job writes when its commands end.
std::filesystem::path exit_file(const RunRecord& record, const std::string& job_id);
std::filesystem::path output_file(const RunRecord& record, const std::string& job_id);
std::filesystem::path error_file(const RunRecord& record, const std::string& job_id);

}  // namespace dorv::runners::slurm
