#pragma once
// The concurrent evaluator: evaluates a Container tree bottom-up on one
// libuv event loop. Child subtrees start together, as do the scripts of one
// priority group; an optional limiter bounds the script processes running
// at once.
#include <uv.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "core/records.hpp"
#include "runners/async_operation.hpp"
#include "runners/backend_option.hpp"
#include "runners/hooks.hpp"
#include "runners/limiter.hpp"
#include "runners/loop_launcher.hpp"
#include "runners/run_options.hpp"
#include "runners/script_events.hpp"

namespace dorv::runners::runner_async {

// This back-end's own options.
struct AsyncOptions {
  // None: no limit; else the most script processes at once (below 1 throws
  // ValueError when the evaluation starts).
  std::optional<long long> tasks;
};

// This back-end's own options, each declared once (backend_option.hpp).
const OptionTable<AsyncOptions>& async_option_table();

// Keyword form of this back-end's own option: `tasks` null or an integer,
// else TypeError "Parameter tasks must be None or an integer.".
AsyncOptions async_options(const core::Json& options);

// Every keyword of this back-end's keyword form, the shared ones among them, in order.
const std::vector<std::string>& async_keywords();

struct EvalOptions : RunOptions, AsyncOptions {};

struct LoopState;

class Runner {
 public:
  Runner();
  virtual ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  Hooks& hooks() { return hooks_; }
  const Hooks& hooks() const { return hooks_; }
  void register_hook(std::string_view name, HookFunction function) { runners::register_hook(hooks_, name, function); }
  void set_script_events(ScriptEvents events) { events_ = std::move(events); }
  // Where scripts run; local processes unless replaced (a recorder in tests).
  void set_launcher(std::shared_ptr<LoopScriptLauncher> launcher) { launcher_ = std::move(launcher); }

  // The limiter, or null.
  std::shared_ptr<const Limiter> semaphore() const { return limiter_; }
  // Creates the limiter; throws DorvError "Semaphore already set." when one exists.
  void set_semaphore(long long value);

  // Runs eval_tree to its end on a new event loop in the calling thread,
  // then closes the loop. Script processes still running then (after a
  // failure) are terminated and reaped first.
  void eval_tree_sync(const std::string& root, const RunOptions& options = {}, const AsyncOptions& backend = {});
  // Keyword form: tasks, scripts, ignore_errors, verbose; any other key
  // throws TypeError.
  void eval_tree_sync(const std::string& root, const core::Json& options);

  // Asynchronous forms. They start on `loop` and report through their
  // continuation; the returned operation can be cancelled. A runner works
  // on one loop at a time; release_loop() ends its use of it.
  OperationPtr eval_tree(uv_loop_t* loop, const std::string& root, const EvalOptions& options,
                         Operation::Continuation done);
  OperationPtr eval_container(uv_loop_t* loop, const core::Container& container, const EvalOptions& options,
                              Operation::Continuation done);
  OperationPtr run_scripts(uv_loop_t* loop, const core::Container& container,
                           const std::vector<core::ScriptAssociation>& associations, const EvalOptions& options,
                           Operation::Continuation done);
  // `done` receives the standard output of a script that succeeded.
  OperationPtr run_script(uv_loop_t* loop, const std::string& script_id, const std::string& script_path,
                          const std::string& container_id,
                          std::function<void(const Outcome&, const std::string& output)> done);

  // Cancels what is left on the loop, terminates and reaps script processes
  // still running, and closes this runner's handles on it.
  void release_loop();

  // Processes started and not yet reaped.
  std::size_t running_processes() const;

 private:
  friend struct LoopState;
  LoopState& attach(uv_loop_t* loop);

  Hooks hooks_;
  ScriptEvents events_;
  std::shared_ptr<Limiter> limiter_;
  std::shared_ptr<LoopScriptLauncher> launcher_;
  std::unique_ptr<LoopState> state_;
};

}  // namespace dorv::runners::runner_async
