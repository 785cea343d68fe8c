#pragma once
// The thread-pool evaluator: walks a Container tree depth-first on the
// calling thread, or evaluates child subtrees on a pool of worker threads,
// running every script to its end before the Container's next one.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/records.hpp"
#include "runners/hooks.hpp"
#include "runners/script_launcher.hpp"
#include "runners/script_events.hpp"
#include "runners/worker_pool.hpp"

namespace dorv::runners::runner_multithread {

struct EvalOptions {
  core::Json scripts = nullptr;  // null: all scripts; else the `script` values to run
  bool ignore_errors = false;
  // false: sequential; true: a pool of 5; an integer n: a pool of n.
  core::Json multithread = false;
  // When set, evaluate on this pool (how nested evaluations share one).
  std::shared_ptr<WorkerPool> pool;
  core::Json asynchronous = false;
  core::Json multiprocess = false;
  bool verbose = false;
};

// Thrown by an evaluation whose child evaluation was cancelled (stop procedure).
class EvaluationCancelled : public std::runtime_error {
 public:
  EvaluationCancelled() : std::runtime_error("Subtree evaluation cancelled.") {}
};

inline constexpr long long default_pool_size = 5;

class Runner {
 public:
  Runner();
  virtual ~Runner() = default;

  Hooks& hooks() { return hooks_; }
  const Hooks& hooks() const { return hooks_; }
  void register_hook(std::string_view name, HookFunction function) { runners::register_hook(hooks_, name, function); }
  void set_script_events(ScriptEvents events) { events_ = std::move(events); }
  // Where scripts run; local processes unless replaced (a recorder in tests).
  void set_launcher(std::shared_ptr<ScriptLauncher> launcher) { launcher_ = std::move(launcher); }

  void eval_tree(const std::string& root, const EvalOptions& options = {});
  // Keyword form: scripts, ignore_errors, multithread, asynchronous,
  // multiprocess, verbose; any other key throws TypeError.
  void eval_tree(const std::string& root, const core::Json& options);

  // Runs one script process to its end; returns its output (standard error
  // joined in) or throws ScriptFailure when the exit status is not 0.
  // `keep_output` bounds the output kept (OutputCapture); a failure's output
  // is always bounded.
  std::string run_script(const std::string& script_id, const std::string& script_path,
                         const std::string& container_id,
                         std::optional<std::size_t> keep_output = std::nullopt) const;

 private:
  void eval_children(const core::Container& container, const EvalOptions& options, bool watching);
  void eval_scripts(const core::Container& container, const EvalOptions& options);

  Hooks hooks_;
  ScriptEvents events_;
  std::shared_ptr<ScriptLauncher> launcher_;
};

}  // namespace dorv::runners::runner_multithread
