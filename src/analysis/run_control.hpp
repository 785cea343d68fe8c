#pragma once
// What the run command's incremental, keep-going and log options need from
// an evaluation, for either back-end: which Containers run their scripts at
// all, a say before each script starts, and word of how it ended. Without a
// control an evaluation runs exactly as it always has.
#include <memory>
#include <string>

#include "runners/hooks.hpp"
#include "runners/loop_launcher.hpp"
#include "runners/run_options.hpp"
#include "runners/script_launcher.hpp"
#include "store/local.hpp"

namespace dorv::analysis {

class RunControl {
 public:
  virtual ~RunControl() = default;

  // Once the project is loaded and script paths resolved, before anything runs.
  virtual void begin(std::shared_ptr<const store::LocalDB> db, const std::string& root,
                     const runners::RunOptions& options) = 0;
  // False: the Container's scripts do not run (its subtree is still walked).
  virtual bool runs(const std::string& container_id) const = 0;
  // False: the script is held back and counts as done without running.
  virtual bool admit(const runners::ScriptLaunch& launch) = 0;
  // An admitted script is about to start: what it is given beyond the
  // evaluator's environment. `ended` is told of the launch as prepared.
  virtual void prepare(runners::ScriptLaunch& /*launch*/) {}
  // An admitted script ended; `result` is null when it could not start.
  virtual void ended(const runners::ScriptLaunch& launch, const runners::ScriptResult* result) = 0;
  // The script failed: the evaluator judged it by its own rule for each
  // back-end, or the controlled launcher saw it end abnormally (its script
  // server died, it could not start, a signal ended it), which the evaluator
  // may tell once more. A script a stop ended is told nothing: unfinished.
  virtual void failed(const std::string& script_id, const std::string& container_id) = 0;
  // True: a failure the evaluation goes on after is reported with the
  // script's exit status (or signal).
  virtual bool reports_exit_status() const { return false; }
};

// Binds `control` into an evaluator's hooks: a Container it does not run is
// handed over without scripts, and script failures reach it before the
// evaluator's own handler.
void control_hooks(runners::Hooks& hooks, const std::shared_ptr<RunControl>& control);

// `inner` asking `control` before each script and telling it after.
std::shared_ptr<runners::ScriptLauncher> controlled_launcher(std::shared_ptr<runners::ScriptLauncher> inner,
                                                             std::shared_ptr<RunControl> control);
std::shared_ptr<runners::LoopScriptLauncher> controlled_launcher(std::shared_ptr<runners::LoopScriptLauncher> inner,
                                                                 std::shared_ptr<RunControl> control);

}  // namespace dorv::analysis
