#pragma once
// The state of a Slurm run (`dorv status --run`) and cancelling it (`dorv
// cancel`), from the run's record under the project root and what the
// controller still knows.
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "runners/slurm_client.hpp"
#include "runners/slurm_record.hpp"

namespace dorv::cli {

struct SlurmRunStatus {
  runners::slurm::RunRecord record;
  std::vector<runners::slurm::JobState> states;  // one per job of the record
};

// `run` empty: the latest run under `root`.
SlurmRunStatus slurm_run_status(const std::string& root, const std::string& run, runners::slurm::Client& client);

// "Run 20261215-184500: 13 jobs, 10 completed, 1 running, 2 pending, 0 failed"
// and one line per job: id, state (and why, when it did not complete), name.
void write_slurm_run_status(const SlurmRunStatus& status, std::ostream& out);

// {"run", "root", "created", "counts": {"completed", "running", "pending", "failed_or_cancelled"},
//  "jobs": [{"id", "name", "kind", "containers", "scripts", "after", "state", "reason"}]}
// (without "version": the caller's report adds it).
core::Json slurm_run_status_json(const SlurmRunStatus& status);

// Cancels the jobs of the run that have not ended; returns their ids.
std::vector<std::string> cancel_slurm_run(const std::string& root, const std::string& run,
                                          runners::slurm::Client& client, std::string* run_id = nullptr);

}  // namespace dorv::cli
