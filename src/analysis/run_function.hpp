#pragma once
// The run function: loads a project and evaluates it with an evaluator
// back-end, the build's unless the caller names another. Called by the run command and by the desktop's
// in-process fallback.
#include <string>

#include "analysis/backend_options.hpp"
#include "analysis/run_settings.hpp"
#include "core/json.hpp"
#include "runners/run_options.hpp"

namespace dorv::analysis {

// Evaluates the project under `root` with the shared options and the
// back-end's own (BackendOptionsOf the back-end's struct; another back-end's
// throw TypeError before any script runs). Script paths are resolved as the
// database resolves stored paths. Returns when the evaluation has ended;
// failures reach the caller.
void run(const std::string& root, const runners::RunOptions& options, const BackendOptions& backend,
         const RunSettings& settings = {});
// With the back-end's default options.
void run(const std::string& root, const runners::RunOptions& options, const RunSettings& settings = {});

// The keyword form's `scripts`: null (every script) or a list of paths;
// TypeError for anything else.
runners::ScriptSelection script_paths(const core::Json& scripts);

// Keyword form, as Python passes them. Concurrent back-end: scripts, tasks,
// ignore_errors, verbose. Thread-pool back-end: scripts, ignore_errors,
// multithread, asynchronous, multiprocess, verbose. Another back-end's
// option fails before any script runs.
void run(const std::string& root, const core::Json& options = core::Json::object(), const RunSettings& settings = {});

}  // namespace dorv::analysis
