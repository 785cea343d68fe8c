#pragma once
// How an evaluator starts one script for a Container: it hands the launcher
// the script, the Container and the script's environment and gets back the
// output and exit status. Evaluators never start processes themselves, so a
// recorder can stand in for real scripts.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "core/errors.hpp"
#include "runners/dorv_env.hpp"

namespace dorv::runners {

struct ScriptLaunch {
  std::string script_id;
  std::string script_path;
  std::string container_id;  // as command texts show it
  Environment env;
  // Bounds the output kept (OutputCapture); absent: everything.
  std::optional<std::size_t> keep_output;
};

struct ScriptResult {
  int returncode = 0;  // exit status, or minus the signal that ended it
  // The thread-pool evaluator joins standard error into `output`; the
  // concurrent one reads it apart, in `error_output`.
  std::string output;
  std::string error_output;
};

// The launcher itself can start no more scripts (a script server that
// died): the evaluation ends with this error instead of counting a script
// as failed.
class LaunchFailure : public core::DorvError {
 public:
  explicit LaunchFailure(const std::string& message) : core::DorvError(message) {}
};

class ScriptLauncher {
 public:
  virtual ~ScriptLauncher() = default;

  // Runs the script to its end; calls `on_start` once it runs. A script
  // that cannot be started throws.
  virtual ScriptResult run(const ScriptLaunch& launch, const std::function<void()>& on_start) = 0;
};

}  // namespace dorv::runners
