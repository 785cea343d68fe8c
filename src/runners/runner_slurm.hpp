#pragma once
// The Slurm evaluator: cuts the Container tree into batch jobs
// (slurm_plan.hpp), submits them all at once, bottom-up, each after the
// jobs below it (afterok, cancelled by Slurm when those fail), and waits for
// them, or leaves them running (detach). Each job runs `dorv run` on a node,
// which records what it ran into the project's state (waiting for the run
// lock its sibling jobs take in turn); this process runs and records nothing.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "runners/backend_option.hpp"
#include "runners/hooks.hpp"
#include "runners/run_options.hpp"
#include "runners/script_events.hpp"
#include "runners/slurm_client.hpp"
#include "runners/slurm_plan.hpp"
#include "runners/slurm_record.hpp"

namespace dorv::runners::runner_slurm {

// This back-end's own options.
struct SlurmOptions {
  std::size_t jobs_per_subtree = slurm::default_jobs_per_subtree;
  // Given to sbatch before Dorv's own arguments (which win).
  std::vector<std::string> sbatch_args;
  // Submit, print the run's id and return without waiting.
  bool detach = false;
};

// Keyword form: `jobs_per_subtree` (a positive integer or null),
// `sbatch_args` (a text split as a shell splits words, or a list of texts),
// `detach` by its truth. Other keys are not read.
SlurmOptions slurm_options(const core::Json& options);

// This back-end's own options, each declared once (backend_option.hpp).
const OptionTable<SlurmOptions>& slurm_option_table();

// Every keyword of this back-end's keyword form, the shared ones among them, in order.
const std::vector<std::string>& slurm_keywords();

// How jobs start Dorv on a node, and how this process waits.
struct JobSettings {
  // The command that starts `dorv` (the program running now by default).
  std::vector<std::string> program;
  // More options for each job's `dorv run` (--warm, --preload).
  std::vector<std::string> run_args;
  // Jobs run only the root Container's own scripts.
  bool this_container_only = false;
  // Which Containers' scripts run (none: every one); a subtree the run
  // leaves out whole gets no job, and subtree jobs run with `--changed`.
  slurm::RunsContainer runs;
  std::chrono::milliseconds poll_interval{1000};
};

// This program as a node starts it: the executable, or the Python
// interpreter with `-m dorv_cli` when Dorv runs inside Python.
std::vector<std::string> this_program();

class Runner {
 public:
  Runner(Hooks hooks, std::shared_ptr<slurm::Client> client, JobSettings settings);

  // Jobs observed as scripts are (one start and one end per job).
  void set_job_events(ScriptEvents events) { events_ = std::move(events); }

  // Submits the tree under `root` (an absolute Container path); the run's
  // folder is under `root`. Returns the run id, empty when nothing was to
  // run. Waits unless detached: a failed job throws its failure report's
  // error (ScriptFailure for a script) once every job has ended.
  std::string eval_tree(const std::string& root, const RunOptions& options, const SlurmOptions& backend);

  // The jobs of the tree under `root` as eval_tree would submit them.
  static std::vector<slurm::PlannedJob> plan(const std::string& root, const Hooks& hooks, const RunOptions& options,
                                             const SlurmOptions& backend, const JobSettings& settings);

 private:
  std::string job_script(const slurm::RunRecord& record, const slurm::PlannedJob& job, const RunOptions& options) const;
  void wait(slurm::RunRecord& record);

  Hooks hooks_;
  std::shared_ptr<slurm::Client> client_;
  JobSettings settings_;
  ScriptEvents events_;
};

// The error a failed job's error file reports: the ScriptFailure its
// `dorv run` reported, else a DorvError naming the job and its state.
std::exception_ptr job_failure(const slurm::RunRecord& record, const slurm::RecordedJob& job,
                               const slurm::JobState& state);

// "dorv:<path of the Container relative to root>", "+N" for N more subtrees.
std::string job_name(const std::string& root, const std::vector<std::string>& containers);

}  // namespace dorv::runners::runner_slurm
