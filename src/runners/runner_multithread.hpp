#pragma once
// The thread-pool evaluator: walks a Container tree depth-first on the
// calling thread, or evaluates child subtrees on a pool of worker threads,
// running every script to its end before the Container's next one.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "core/records.hpp"
#include "runners/backend_option.hpp"
#include "runners/hooks.hpp"
#include "runners/run_options.hpp"
#include "runners/script_events.hpp"
#include "runners/script_launcher.hpp"
#include "runners/stop_policy.hpp"
#include "runners/worker_pool.hpp"

namespace dorv::runners::runner_multithread {

inline constexpr long long default_pool_size = 5;

// This back-end's own options.
struct MultithreadOptions {
  // None: subtrees in turn on the calling thread; else a pool of that many
  // worker threads (below 1 or above max_workers_limit throws ValueError).
  std::optional<long long> workers;
  // Not implemented: refused when set.
  bool asynchronous = false;
  std::optional<long long> processes;
};

// Keyword form of this back-end's own options: `multithread` false, true (a
// pool of default_pool_size) or an integer; `asynchronous` by its truth;
// `multiprocess` false or anything else (refused). Other keys are not read.
MultithreadOptions multithread_options(const core::Json& options);

// This back-end's own options, each declared once (backend_option.hpp).
const OptionTable<MultithreadOptions>& multithread_option_table();

// Every keyword of this back-end's keyword form, the shared ones among them, in order.
const std::vector<std::string>& multithread_keywords();

// Thrown by an evaluation whose child evaluation was cancelled (stop procedure).
using runners::EvaluationCancelled;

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

  void eval_tree(const std::string& root, const RunOptions& options = {}, const MultithreadOptions& backend = {});
  // Keyword form: scripts, ignore_errors, multithread, asynchronous,
  // multiprocess, verbose; any other key throws TypeError.
  void eval_tree(const std::string& root, const core::Json& options);

  // Runs one script process to its end; returns its output (standard error
  // joined in) or throws ScriptFailure when the exit status is not 0.
  // `keep_output` bounds the output kept (OutputCapture); a failure's output
  // is always bounded.
  std::string run_script(const std::string& script_id, const std::string& script_path, const std::string& container_id,
                         std::optional<std::size_t> keep_output = std::nullopt) const;

 private:
  struct EvalOptions : RunOptions, MultithreadOptions {
    // When set, evaluate on this pool (how nested evaluations share one).
    std::shared_ptr<WorkerPool> pool;
  };
  void eval(const std::string& root, const EvalOptions& options);
  void eval_children(const core::Container& container, const EvalOptions& options, bool watching);
  void eval_scripts(const core::Container& container, const EvalOptions& options);

  Hooks hooks_;
  ScriptEvents events_;
  std::shared_ptr<ScriptLauncher> launcher_;
};

}  // namespace dorv::runners::runner_multithread
