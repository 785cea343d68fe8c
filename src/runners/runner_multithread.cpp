/*
 * Evaluates a Container tree bottom-up: a Container's children are finished before its own scripts
 * run, and its scripts then run one after another. Both public forms of eval_tree end in eval,
 * which picks the sequential or the pooled way to evaluate the children and calls itself for each
 * of them, directly or as a pool job. All levels of a pooled run share one pool, made by the
 * outermost evaluation. In such a run the hooks and script events are called from worker threads,
 * possibly at the same time, and no lock is taken here.
 */
#include "runners/runner_multithread.hpp"

#include <optional>

#include "core/errors.hpp"
#include "runners/default_script_error.hpp"
#include "runners/dorv_env.hpp"
#include "runners/local_process_launcher.hpp"
#include "runners/logging.hpp"
#include "runners/main_thread.hpp"
#include "runners/options.hpp"
#include "runners/output_capture.hpp"
#include "runners/pool_stop.hpp"
#include "runners/script_command.hpp"
#include "runners/script_failure.hpp"
#include "runners/script_output.hpp"
#include "runners/stop_policy.hpp"

namespace dorv::runners::runner_multithread {

namespace {
void log(const std::string& message) { log_info(root_logger_name, message); }

// Whether this evaluation answers a stop: the `dorv` program's signals reach
// the main thread's; a run that returns watches wherever it runs.
bool watches_stop() { return on_main_thread() || !stop_policy().exits(); }

// Stays false under a stop policy that exits, so the checks in eval matter only for a run that is
// meant to return to its caller.
bool stop_requested() { return !stop_policy().exits() && PoolStop::instance().requested(); }

// A count given as an option: Python truth of the number.
bool set_and_true(const std::optional<long long>& count) { return count && *count != 0; }
}  // namespace

const std::vector<std::string>& multithread_keywords() {
  static const std::vector<std::string> keys = {"scripts",      "ignore_errors", "multithread",
                                                "asynchronous", "multiprocess",  "verbose"};
  return keys;
}

namespace {
const char* const caution = " CAUTION: May lock system, can not force quit.";
}  // namespace

const OptionTable<MultithreadOptions>& multithread_option_table() {
  using Kind = OptionInfo::Kind;
  static const OptionTable<MultithreadOptions> table = {
      {{"multithread", "--multithread", std::string("Execute tree using multiple threads.") + caution,
        Kind::optional_int},
       [](const core::Json& multithread, MultithreadOptions& into) {
         // Examples: true gives 5 workers, 8 gives 8, and 0 gives a count that is set but zero,
         // which still selects the pooled branch of eval. False leaves the count unset, so the
         // tree is walked sequentially.
         if (multithread.is_number_integer()) {
           into.workers = multithread.get<long long>();
         } else if (!multithread.is_boolean()) {
           throw core::TypeError("Parameter multithread must be a boolean, an integer or a worker pool.");
         } else if (multithread.get<bool>()) {
           into.workers = default_pool_size;
         }
       }},
      {{"asynchronous", "--async", std::string("Execute tree asynchronously.") + caution, Kind::flag},
       [](const core::Json& asynchronous, MultithreadOptions& into) { into.asynchronous = truthy(asynchronous); }},
      {{"multiprocess", "--multiprocess", std::string("Execute tree using multiple processes.") + caution,
        Kind::optional_int},
       [](const core::Json& multiprocess, MultithreadOptions& into) {
         if (multiprocess.is_number_integer()) {
           // An integer 0 still sets the option, and eval refuses it because it tests for presence
           // rather than truth. Only false leaves it unset.
           into.processes = multiprocess.get<long long>();
         } else if (!multiprocess.is_boolean() || multiprocess.get<bool>()) {
           into.processes = truthy(multiprocess) ? default_pool_size : 0;
         }
       }},
  };
  return table;
}

MultithreadOptions multithread_options(const core::Json& options) {
  return read_options(multithread_option_table(), options);
}

// eval_scripts calls script_error without testing it for null, unlike complete and assets_added,
// so a default is installed from the start.
Runner::Runner() : launcher_(std::make_shared<LocalProcessLauncher>()) { hooks_.script_error = default_script_error; }

void Runner::eval_tree(const std::string& root, const core::Json& options) {
  // Must precede the reading of the options, since multithread_options ignores keys it does not
  // know.
  check_kwargs(options, "eval_tree", multithread_keywords());
  eval_tree(root, run_options(options), multithread_options(options));
}

void Runner::eval_tree(const std::string& root, const RunOptions& options, const MultithreadOptions& backend) {
  EvalOptions all;
  // Each cast assigns one base part of the combined options. The pool stays null, which is how
  // eval recognises the outermost evaluation.
  static_cast<RunOptions&>(all) = options;
  static_cast<MultithreadOptions&>(all) = backend;
  eval(root, all);
}

void Runner::eval(const std::string& root, const EvalOptions& options) {
  require_hooks(hooks_);
  const core::Container container = to_container(hooks_.get_container(root));
  // Started before the children, so the time logged at the end covers the whole subtree and not
  // just this Container's scripts.
  const std::optional<Stopwatch> clock = options.verbose ? std::optional<Stopwatch>(std::in_place) : std::nullopt;

  const bool pooled = options.pool || options.workers;
  // Counts by truth, not by presence: multithread true with asynchronous true gives 2 and is
  // rejected, while multithread 0 with asynchronous true gives 1 and goes on to the next check.
  const int true_count = int(options.pool != nullptr || set_and_true(options.workers)) + int(options.asynchronous) +
                         int(set_and_true(options.processes));
  if (true_count > 1) {
    throw core::ValueError(
        "Invalid evaluation choice. Only one of multithread, asynchronous, or multiprocess can evaluate to "
        "True.");
  }
  if (options.asynchronous) throw core::DorvError("Asynchronous evaluation is not yet implemented.");

  // Sequential on the main thread: a signal reaches the running script,
  // which is reaped before the program ends.
  std::optional<PoolStop::Sequential> sequential;
  if (pooled) {
    // Only the evaluation that makes the pool may watch for a stop; nested ones run with
    // options.pool set and pass false.
    eval_children(container, options, !options.pool && watches_stop());
  } else if (options.processes) {
    throw core::DorvError("Multiprocess evaluation is not yet implemented.");
  } else {
    if (watches_stop()) {
      PoolStop::instance().install();
      sequential.emplace();
    }
    EvalOptions child = options;
    child.asynchronous = false;
    child.processes.reset();
    for (const auto& id : container.children()) {
      // Tested before each child, so a stop that arrives during one subtree keeps the next from
      // starting.
      if (stop_requested()) throw EvaluationCancelled();
      eval(id, child);
    }
  }
  // Catches a stop that arrived during the last child, or with no children at all, before this
  // Container's scripts start.
  if (!options.pool && stop_requested()) throw EvaluationCancelled();

  eval_scripts(container, options);
  if (hooks_.complete) hooks_.complete();
  if (clock) log("[Container " + container_id_text(container) + "] " + clock->seconds() + " s");
}

void Runner::eval_children(const core::Container& container, const EvalOptions& options, bool watching) {
  std::shared_ptr<WorkerPool> pool = options.pool;
  const bool owner = !pool;
  // Reached only with workers set, because eval comes here when either a pool or a worker count is
  // present.
  if (owner) pool = std::make_shared<WorkerPool>(*options.workers);

  // Declared before the join guard so the pool is joined before a stop ends the program.
  std::optional<PoolStop::Activation> activation;
  if (watching) {
    PoolStop::instance().install();
    activation.emplace(pool);
  }
  struct Join {
    WorkerPool* pool;
    bool owner;
    ~Join() {
      if (owner) pool->shutdown(true);
    }
  } join{pool.get(), owner};

  // Only the shared options and the pool are handed down. The worker count stays unset, so a
  // nested evaluation reuses this pool and does not own it.
  EvalOptions child;
  static_cast<RunOptions&>(child) = options;
  child.pool = pool;

  std::vector<std::shared_ptr<WorkerPool::Job>> jobs;
  const std::vector<std::string> children = container.children();
  try {
    for (const auto& id : children) jobs.push_back(pool->submit([this, id, child] { eval(id, child); }));
  } catch (...) {
    // A pool that was shut down meanwhile: what was submitted still ends first.
    pool->wait(jobs);
    throw;
  }
  pool->wait(jobs);
  if (owner) {
    // Shut down before the results are read, so a child's exception leaves only after the pool has
    // ended. Clearing the flag keeps the guard from shutting it down a second time.
    pool->shutdown(true);
    join.owner = false;
  }
  // Jobs are read in child order, not in order of completion. If the second child was cancelled
  // and the third failed, EvaluationCancelled is thrown and the third's error is not reported.
  for (const auto& job : jobs) {
    if (job->state() == WorkerPool::State::failed) std::rethrow_exception(job->error());
    if (job->state() == WorkerPool::State::cancelled) throw EvaluationCancelled();
  }
  if (watching && PoolStop::instance().requested()) throw EvaluationCancelled();
  (void)activation;
}

void Runner::eval_scripts(const core::Container& container, const EvalOptions& options) {
  std::vector<core::ScriptAssociation> associations = container.scripts();
  core::sort_associations(associations);
  const std::string container_id = container_id_text(container);
  for (const auto& association : associations) {
    // With a selection given, an association whose script is not a string can never match and is
    // skipped.
    if (options.scripts &&
        !(association.script().is_string() && selected(options.scripts, association.script().get<std::string>()))) {
      continue;
    }
    if (!association.autorun()) continue;
    const auto [script_id, script_path] = hooks_.get_script_info(association.script());
    std::optional<Stopwatch> clock;
    if (options.verbose) {
      log("Running script " + script_id + " on container " + container_id);
      clock.emplace();
    }
    std::string output;
    events_.notify_started();
    try {
      // Values are parsed from the whole output; otherwise only a report may show it.
      output = run_script(script_id, script_path, container_id,
                          hooks_.assets_added ? std::nullopt : std::optional<std::size_t>(report_output_keep));
    } catch (const LaunchFailure&) {
      // Handlers are tried in order, so a launch failure leaves the evaluation here without
      // reaching the script_error hook, whatever ignore_errors says.
      events_.notify_ended(true);
      throw;
    } catch (const std::exception& error) {
      events_.notify_ended(true);
      // The hook decides what follows: if it throws, the evaluation ends; if it returns, the loop
      // goes on to the next script after assets_added has been given an empty value.
      hooks_.script_error(error, script_id, container, options.ignore_errors);
      if (hooks_.assets_added) hooks_.assets_added({});
      continue;
    }
    events_.notify_ended(false);
    if (clock) log("[Container " + container_id + " | Script " + script_id + " ] " + clock->seconds() + " s");
    if (hooks_.assets_added) hooks_.assets_added(parse_script_output(output));
  }
}

std::string Runner::run_script(const std::string& script_id, const std::string& script_path,
                               const std::string& container_id, std::optional<std::size_t> keep_output) const {
  ScriptResult result = launcher_->run(
      ScriptLaunch{script_id, script_path, container_id, create_dorv_env(container_id, script_id), keep_output}, {});
  if (result.returncode != 0) {
    // Output captured whole (for its values) is cut down here; bounded output already is.
    throw ScriptFailure(result.returncode, failure_command_text(container_id, script_path),
                        keep_output ? std::move(result.output) : bounded_output(std::move(result.output)));
  }
  // The explicit move is needed because a member of a local object is otherwise copied on return.
  return std::move(result.output);
}

}  // namespace dorv::runners::runner_multithread
