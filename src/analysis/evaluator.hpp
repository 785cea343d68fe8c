#pragma once
// The evaluator back-ends behind `run`, one registry entry each: the
// options it takes beyond the shared ones, and how it evaluates a loaded
// project. A back-end is a file of its own (evaluator_<name>.cpp) and a
// line in the registry (evaluators.cpp); callers choose it by name.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/backend_options.hpp"
#include "analysis/run_settings.hpp"
#include "core/json.hpp"
#include "runners/backend_option.hpp"
#include "runners/run_options.hpp"
#include "store/local.hpp"

namespace dorv::analysis {

// A back-end option as the command line offers it, from the back-end's one
// table of its options (runners/backend_option.hpp); the command line turns
// what it was given into the keyword value the back-end's reader takes.
using EvaluatorOption = runners::OptionInfo;

class Evaluator {
 public:
  virtual ~Evaluator() = default;

  // The name callers choose it by ("multithread"), as DORV_RUNNER_BACKEND holds it.
  virtual std::string_view name() const = 0;
  // True: offered by `run --executor` whatever the build's back-end, with
  // its options declared beside the build's.
  virtual bool per_run() const { return false; }
  // True: its scripts run in other `dorv run`s (batch jobs) that record
  // the state themselves, so the run that hands them out takes no run lock
  // (they wait for it) and records nothing.
  virtual bool records_in_jobs() const { return false; }
  // What its progress line counts.
  virtual std::string_view progress_unit() const { return "Scripts"; }
  // Every keyword `run` receives from the command line, in order, the shared
  // ones (scripts, ignore_errors, verbose) among them.
  virtual const std::vector<std::string>& keywords() const = 0;
  // The back-end's own options, in the order the command line declares them.
  virtual const std::vector<EvaluatorOption>& options() const = 0;

  // The back-end's own options when the caller gives none.
  virtual std::unique_ptr<BackendOptions> default_options() const = 0;
  // The keyword form read: any key that is not one of keywords() throws
  // TypeError (with the evaluator's keyword function named, as Python does).
  virtual std::unique_ptr<BackendOptions> keyword_options(const core::Json& options) const = 0;

  // Evaluates the project in `db` from `root`; `options` hold resolved
  // script paths, `backend` options of this back-end (else TypeError).
  // Failures reach the caller.
  virtual void evaluate(std::shared_ptr<const store::LocalDB> db, const std::string& root,
                        const runners::RunOptions& options, const BackendOptions& backend,
                        const RunSettings& settings) const = 0;
};

// The back-end registered as `name`; DorvError naming it and the
// registered ones otherwise.
const Evaluator& evaluator(std::string_view name);

// The names of the registered back-ends, in registry order.
std::vector<std::string> registered_backends();

// The registry's entries (each back-end's file defines its own).
const Evaluator& multithread_evaluator();
const Evaluator& async_evaluator();
const Evaluator& slurm_evaluator();

}  // namespace dorv::analysis
