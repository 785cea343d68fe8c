#pragma once
// The run function: loads a project and evaluates it with an evaluator
// back-end, the build's unless the caller names another. Called by the run command and by the desktop's
// in-process fallback.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analysis/backend_options.hpp"
#include "core/json.hpp"
#include "runners/run_options.hpp"
#include "runners/script_events.hpp"
#include "runners/script_server.hpp"

namespace dorv::analysis {

class RunControl;

// The build's back-end: the name DORV_RUNNER_BACKEND gave (checked against
// the registry when the program starts, see evaluator()).
std::string default_backend();

struct RunSettings {
  std::string backend = default_backend();
  // Observers of script processes (the progress display).
  runners::ScriptEvents events;
  // When set, called once before evaluating with the number of scripts the
  // evaluation would run.
  std::function<void(std::size_t)> planned_scripts;
  // Incremental runs, keep-going and logs (the run command's options); none:
  // every script runs as it always has.
  std::shared_ptr<RunControl> control;
  // Run only the root Container's own scripts, none of its subtrees.
  bool this_container_only = false;
  // Start scripts from a script server (`run --warm`); none: each from a fresh `python`.
  std::optional<runners::WarmStart> warm;
};

// Evaluates the project under `root` with the shared options and the
// back-end's own (BackendOptionsOf the back-end's struct; another back-end's
// throw TypeError before any script runs). Script paths are resolved as the
// database resolves stored paths. Returns when the evaluation has ended;
// failures reach the caller.
void run(const std::string& root, const runners::RunOptions& options, const BackendOptions& backend,
         const RunSettings& settings = {});
// With the back-end's default options.
void run(const std::string& root, const runners::RunOptions& options, const RunSettings& settings = {});

// Keyword form, as Python passes them. Concurrent back-end: scripts, tasks,
// ignore_errors, verbose. Thread-pool back-end: scripts, ignore_errors,
// multithread, asynchronous, multiprocess, verbose. Another back-end's
// option fails before any script runs.
void run(const std::string& root, const core::Json& options = core::Json::object(), const RunSettings& settings = {});

}  // namespace dorv::analysis
