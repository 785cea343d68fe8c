#pragma once
// How a run goes beyond its options: the back-end, observers, run control
// and warm starts. The run function takes them and hands them to the
// evaluator it picks.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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

}  // namespace dorv::analysis
