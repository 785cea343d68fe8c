/*
 * Evaluates a tree of containers on one libuv loop, with scripts as concurrent child processes. A
 * TreeTask loads its container, waits for the children, then gives its own scripts to a
 * ContainerRun, which takes the groups in turn; a GroupRun makes a ScriptTask per autorun
 * association, and that runs a ProcessRun once it has a permit. Outcomes go up through
 * continuations, cancellation goes down. LoopState holds what they share: the callback queue, the
 * process table and the progress of a stop. A Runner keeps it from the first evaluation until
 * release_loop() cancels, reaps and closes, in that order.
 */
#include "runners/runner_async.hpp"

#include <atomic>
#include <csignal>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "core/errors.hpp"
#include "core/paths.hpp"
#include "runners/before_exit.hpp"
#include "runners/default_script_error.hpp"
#include "runners/dorv_env.hpp"
#include "runners/logging.hpp"
#include "runners/main_thread.hpp"
#include "runners/options.hpp"
#include "runners/output_capture.hpp"
#include "runners/pool_stop.hpp"
#include "runners/running_scripts.hpp"
#include "runners/script_command.hpp"
#include "runners/script_failure.hpp"
#include "runners/script_groups.hpp"
#include "runners/script_output.hpp"
#include "runners/stop_policy.hpp"
#include "runners/stop_procedure.hpp"
#include "runners/uv_process_launcher.hpp"

namespace dorv::runners::runner_async {

namespace {
void log(const std::string& message) { log_info(async_logger_name, message); }

class ProcessRun;
}  // namespace

// Everything the runner keeps per event loop: the ready queue (callbacks
// run on the next loop iteration, like call_soon), the tasks in creation
// order, the running-process table, the signal handlers and the stop hook.
struct LoopState final : PoolStop::LoopTarget {
  LoopState(Runner& runner, uv_loop_t* loop);
  // The libuv handles are members of this object, so close() must have run to its end before it is
  // destroyed; Runner::release_loop() sees to that.
  ~LoopState() override;

  Hooks& hooks() { return runner.hooks_; }
  const ScriptEvents& events() { return runner.events_; }
  std::shared_ptr<Limiter>& limiter() { return runner.limiter_; }
  const std::shared_ptr<LoopScriptLauncher>& launcher() { return runner.launcher_; }

  void post(std::function<void()> callback);
  void add_task(const OperationPtr& task);
  void cancel_all();
  void install_signals();
  void on_signal(int signum);
  // The running scripts are sent `signum` (none: they end on their own);
  // once they are reaped, everything left is cancelled.
  void stop(std::optional<int> signum);
  void force_exit();
  // Under the policy that returns: PoolStop::stop() reaches the loop.
  void install_stop_hook();
  void stop_requested(StopStep step) override;
  void apply_stop_request();
  void process_ended(int pid);
  void start_kill_timer();
  void terminate_processes();
  void close();
  void note_internal_error();

  Runner& runner;
  uv_loop_t* loop;
  uv_idle_t idle{};
  std::deque<std::function<void()>> ready;
  uv_signal_t signals[2]{};
  // Also tells close() whether the signal handles were initialised and so have to be closed;
  // kill_timer_started does the same for the timer.
  bool signals_installed = false;
  uv_timer_t kill_timer{};
  bool kill_timer_started = false;
  bool kill_due = false;  // the kill timer went off
  uv_async_t stop_async{};
  std::atomic<int> requested_step{static_cast<int>(StopStep::none)};  // set from the stopping thread
  std::unique_ptr<PoolStop::LoopActivation> stop_hook;
  // Weak, so the list never keeps a finished evaluation alive; add_task() clears out the stale
  // entries.
  std::vector<std::weak_ptr<Operation>> tasks;
  // Scripts started and not yet reaped, by pid. A cancelled run stays here until its process ends,
  // so that a stop or terminate_processes() can still signal it.
  std::map<int, ProcessRun*> processes;
  std::set<ProcessRun*> live_runs;  // runs whose handles are not all closed
  // Set by a stop and at the end of an evaluation: no new script starts.
  bool closing = false;
  // A second request ends the scripts; under the policy that exits, the
  // program ends once they are reaped.
  StopRequests stops;
  // True from a stop until the last pid in stop_pids is reaped; process_ended() then cancels what
  // is left.
  bool stop_waiting = false;
  std::set<int> stop_pids;
  // Handles handed to uv_close() whose close callback has not run yet; close() turns the loop
  // until this is 0.
  int closing_handles = 0;
  // The first exception that escaped a posted callback. release_loop() throws it again once the
  // loop is given up.
  std::exception_ptr internal_error;
};

namespace {

// ---------------------------------------------------------------- run_script
class ProcessRun final : public Operation {
 public:
  // `whole_stdout`: keep all of standard output (its values are parsed),
  // else only what a report could show. Error output is always bounded.
  ProcessRun(LoopState& state, std::string script_id, std::string script_path, std::string container_id,
             bool whole_stdout, Continuation done)
      : Operation(std::move(done)), state_(state), script_id_(std::move(script_id)),
        script_path_(std::move(script_path)), container_id_(std::move(container_id)), whole_stdout_(whole_stdout) {}

  void start() {
    // The event callbacks hold this pointer, so the run outlives its ScriptTask for as long as the
    // launcher keeps them. The raw pointers in live_runs and processes depend on that.
    auto self = std::static_pointer_cast<ProcessRun>(shared_from_this());
    if (finished()) return;
    LoopScriptEvents events;
    events.exited = [self] { self->exited(); };
    events.done = [self](int returncode, std::string output, std::string error_output) {
      self->done(returncode, std::move(output), std::move(error_output));
    };
    events.failed = [self](std::exception_ptr error) { self->lost(std::move(error)); };
    events.closed = [self] { self->state_.live_runs.erase(self.get()); };
    // Entered before the launch, because the `closed` event takes the run out again and close()
    // waits for the set to become empty.
    state_.live_runs.insert(this);
    try {
      ScriptLaunch launch{script_id_, script_path_, container_id_, create_dorv_env(container_id_, script_id_),
                          whole_stdout_ ? std::nullopt : std::optional<std::size_t>(report_output_keep)};
      script_ = state_.launcher()->start(state_.loop, launch, std::move(events));
    } catch (...) {
      finish(Outcome::fail(std::current_exception()));
      return;
    }
    pid_ = script_->pid();
    // No process behind the script (a recorder): nothing to signal or wait for.
    if (pid_ != 0) state_.processes[pid_] = this;
    state_.events().notify_started();
  }

  const std::string& output() const { return stdout_text_; }

  // Closes what is still open (pipes that a leftover grandchild keeps open).
  void close_handles() {
    if (script_) script_->close();
  }

 private:
  // The wait is given up; the process stays in the table until it is reaped.
  void on_cancel() override {
    auto self = shared_from_this();
    finish(Outcome::cancel());
  }

  // The pid leaves the table before process_ended() is told, since that method takes an empty
  // table to mean that no script is running any more.
  void exited() {
    if (pid_ == 0) return;
    state_.processes.erase(pid_);
    state_.process_ended(pid_);
  }

  // The launcher can no longer tell how the script ended: the evaluation ends.
  void lost(std::exception_ptr error) {
    auto self = shared_from_this();
    state_.events().notify_ended(true);
    finish(Outcome::fail(std::move(error)));
  }

  void done(int returncode, std::string output, std::string error_output) {
    auto self = shared_from_this();
    // Any error output is a failure, whatever the status; SIGINT is a cancellation.
    const bool failed = !error_output.empty();
    // Stored before finish(), because the continuation reads it through output() while finish() is
    // running.
    stdout_text_ = std::move(output);
    state_.events().notify_ended(failed && returncode != -SIGINT);
    if (failed) {
      finish(Outcome::fail(std::make_exception_ptr(
          ScriptFailure(returncode, failure_command_text(container_id_, script_path_), std::move(error_output)))));
    } else {
      finish(Outcome::ok());
    }
  }

  LoopState& state_;
  std::string script_id_;
  std::string script_path_;
  std::string container_id_;
  bool whole_stdout_;
  std::shared_ptr<LoopScript> script_;
  int pid_ = 0;
  std::string stdout_text_;
};

// ------------------------------------------------------------- script task
class ScriptTask final : public Operation {
 public:
  ScriptTask(LoopState& state, std::shared_ptr<const core::Container> container, core::ScriptAssociation association,
             const EvalOptions& options, Continuation done)
      : Operation(std::move(done)), state_(state), container_(std::move(container)),
        association_(std::move(association)), options_(options), container_id_(container_id_text(*container_)) {}

  // Looks the script up before asking for a permit, so a script that cannot be resolved fails
  // without waiting for one. With no limiter, or with a permit free at once, begin() runs within
  // this call.
  void start() {
    auto self = shared_from_this();
    if (finished()) return;
    try {
      std::tie(script_id_, script_path_) = state_.hooks().get_script_info(association_.script());
    } catch (...) {
      finish(Outcome::fail(std::current_exception()));
      return;
    }
    if (state_.closing) return finish(Outcome::cancel());
    limiter_ = state_.limiter();
    if (!limiter_) return begin();
    auto task = std::static_pointer_cast<ScriptTask>(self);
    // A ticket of 0 means the permit was granted at once and the callback is not used. Otherwise
    // the callback marks the permit as held straight away, so a cancellation that arrives before
    // the posted begin() still gives it back. It posts begin() instead of calling it, so one
    // task's release() does not start another task's script inside its own call.
    ticket_ = limiter_->acquire([task] {
      task->permit_held_ = true;
      task->ticket_ = 0;
      task->state_.post([task] { task->begin(); });
    });
    if (ticket_ == 0) {
      permit_held_ = true;
      begin();
    }
  }

 private:
  void begin() {
    auto self = shared_from_this();
    // The task may have been cancelled between the grant and this posted call. release_permit()
    // does nothing if on_cancel() has already returned the permit.
    if (finished()) return release_permit();
    // Checked again after start(), because a stop may have come while the task waited for its
    // permit.
    if (state_.closing) return end(Outcome::cancel());
    if (options_.verbose) {
      log("Running script " + script_id_ + " on container " + container_id_);
      // The clock starts once the permit is held, so the logged time leaves out the wait for it.
      clock_.emplace();
    }
    // The whole output is kept when the assets_added hook is set, since process_done() then parses
    // it; otherwise a bounded part is enough.
    process_ = std::make_shared<ProcessRun>(state_, script_id_, script_path_, container_id_,
                                            static_cast<bool>(state_.hooks().assets_added),
                                            [this, self](const Outcome& outcome) { process_done(outcome); });
    process_->start();
  }

  // Turns the end of the process into the outcome of the task. A script that ends during a stop
  // counts as cancelled even when it succeeded, so its assets are not reported. A failure goes to
  // the script_error hook: if the hook returns, the task carries on as after a success, with empty
  // output; if it throws, the task fails with that exception.
  void process_done(const Outcome& outcome) {
    auto self = shared_from_this();
    if (finished()) return;
    if (outcome.cancelled() || state_.closing) return end(Outcome::cancel());
    std::string output;
    if (outcome.failed()) {
      try {
        std::rethrow_exception(outcome.error);
      } catch (const ScriptFailure& failure) {
        if (failure.returncode() == -SIGINT) return end(Outcome::cancel());
        try {
          // Throws the ScriptFailure being handled again; the catch just below turns it into the
          // outcome, as it does with an exception from the hook.
          if (!state_.hooks().script_error) throw;
          state_.hooks().script_error(failure, script_id_, *container_, options_.ignore_errors);
        } catch (...) {
          return end(Outcome::fail(std::current_exception()));
        }
      } catch (...) {
        return end(Outcome::fail(std::current_exception()));
      }
    } else {
      output = static_cast<ProcessRun*>(process_.get())->output();
    }
    if (clock_) log("[Container " + container_id_ + " | Script " + script_id_ + "] " + clock_->seconds() + " s");
    if (state_.hooks().assets_added) {
      try {
        state_.hooks().assets_added(parse_script_output(output));
      } catch (...) {
        return end(Outcome::fail(std::current_exception()));
      }
    }
    end(Outcome::ok());
  }

  // The way out for a task that may hold a permit. The permit goes back before finish(), so the
  // continuation already finds it released.
  void end(const Outcome& outcome) {
    release_permit();
    finish(outcome);
  }

  // Clearing the flag first makes a second call harmless: a cancelled task passes here from
  // on_cancel() and may do so again from begin().
  void release_permit() {
    if (!permit_held_) return;
    permit_held_ = false;
    limiter_->release();
  }

  void on_cancel() override {
    auto self = shared_from_this();
    // Still waiting for a permit: the place in the queue is given up, as the task will not use it.
    if (ticket_ != 0) {
      limiter_->withdraw(ticket_);
      ticket_ = 0;
    }
    // The task ends before its process run is cancelled. The run's continuation then reaches
    // process_done(), finds the task finished and returns, so the permit is not released twice.
    auto process = process_;
    end(Outcome::cancel());
    if (process) process->cancel();
  }

  LoopState& state_;
  std::shared_ptr<const core::Container> container_;
  core::ScriptAssociation association_;
  EvalOptions options_;
  std::string container_id_;
  std::string script_id_;
  std::string script_path_;
  std::shared_ptr<Limiter> limiter_;
  std::uint64_t ticket_ = 0;
  bool permit_held_ = false;
  std::shared_ptr<ProcessRun> process_;
  std::optional<Stopwatch> clock_;
};

// -------------------------------------------------------------- run_scripts
class GroupRun final : public Operation {
 public:
  GroupRun(LoopState& state, std::shared_ptr<const core::Container> container,
           std::vector<core::ScriptAssociation> associations, const EvalOptions& options, Continuation done)
      : Operation(std::move(done)), state_(state), container_(std::move(container)),
        associations_(std::move(associations)), options_(options) {}

  // Creates and registers the tasks first and posts their starts afterwards, so tasks_ and
  // remaining_ are complete before the first outcome arrives. Of four associations with one not
  // marked autorun, three tasks are made and remaining_ starts at 3. With none to run, the group
  // ends well at once.
  void start() {
    auto self = shared_from_this();
    if (finished()) return;
    for (const auto& association : associations_) {
      if (!association.autorun()) continue;
      auto task = std::make_shared<ScriptTask>(state_, container_, association, options_,
                                               [this, self](const Outcome& outcome) { task_done(outcome); });
      state_.add_task(task);
      tasks_.push_back(task);
    }
    if (tasks_.empty()) return finish(Outcome::ok());
    remaining_ = tasks_.size();
    for (const auto& task : tasks_) state_.post([task] { task->start(); });
  }

 private:
  // A failure or a cancellation ends the wait at once; the others are not waited for.
  void task_done(const Outcome& outcome) {
    auto self = shared_from_this();
    if (finished()) return;
    if (!outcome.done()) return finish(outcome);
    if (--remaining_ == 0) finish(Outcome::ok());
  }

  void on_cancel() override {
    auto self = shared_from_this();
    // A copy, because finish() runs the continuation, which may let go of this group. Finishing
    // first also makes the tasks' own cancelled outcomes stop at the finished() check in
    // task_done().
    auto tasks = tasks_;
    finish(Outcome::cancel());
    for (const auto& task : tasks) task->cancel();
  }

  LoopState& state_;
  std::shared_ptr<const core::Container> container_;
  std::vector<core::ScriptAssociation> associations_;
  EvalOptions options_;
  std::vector<std::shared_ptr<ScriptTask>> tasks_;
  std::size_t remaining_ = 0;
};

// ----------------------------------------------------------- eval_container
class ContainerRun final : public Operation {
 public:
  ContainerRun(LoopState& state, std::shared_ptr<const core::Container> container, const EvalOptions& options,
               Continuation done)
      : Operation(std::move(done)), state_(state), container_(std::move(container)), options_(options) {}

  // Filters the associations by the selection, if there is one, then groups and sorts them. An
  // exception from a step, the get_script_info hook included, becomes the outcome of the run and
  // no script starts.
  void start() {
    auto self = shared_from_this();
    if (finished()) return;
    try {
      std::vector<core::ScriptAssociation> associations = container_->scripts();
      if (options_.scripts) {
        associations = filter_scripts(associations, *options_.scripts, state_.hooks().get_script_info);
      }
      groups_ = group_scripts(associations);
      sort_groups(groups_);
    } catch (...) {
      return finish(Outcome::fail(std::current_exception()));
    }
    next();
  }

 private:
  // Groups run one after the other, each to its end.
  void next() {
    auto self = shared_from_this();
    if (finished()) return;
    // The index moves on as a group is taken, so with two groups it is 2 when the second ends and
    // the run finishes here. A container without scripts finishes on the first call.
    if (next_group_ == groups_.size()) return finish(Outcome::ok());
    group_ = std::make_shared<GroupRun>(state_, container_, groups_[next_group_++].associations, options_,
                                        [this, self](const Outcome& outcome) { group_done(outcome); });
    group_->start();
  }

  // A cancelled group skips the remaining groups; the Container still ends normally.
  void group_done(const Outcome& outcome) {
    auto self = shared_from_this();
    if (finished()) return;
    if (outcome.failed()) return finish(outcome);
    if (outcome.cancelled()) return finish(Outcome::ok());
    next();
  }

  void on_cancel() override {
    auto self = shared_from_this();
    // The cancelled group reports back through group_done(), which finishes this run; calling
    // finish() here as well would be a second end. Without a running group nobody would report, so
    // the run ends itself.
    if (group_ && !group_->finished()) {
      group_->cancel();
    } else {
      finish(Outcome::ok());
    }
  }

  LoopState& state_;
  std::shared_ptr<const core::Container> container_;
  EvalOptions options_;
  std::vector<ScriptGroup> groups_;
  std::size_t next_group_ = 0;
  std::shared_ptr<GroupRun> group_;
};

// ---------------------------------------------------------------- eval_tree
class TreeTask final : public Operation {
 public:
  TreeTask(LoopState& state, std::string root, const EvalOptions& options, Continuation done)
      : Operation(std::move(done)), state_(state), root_(std::move(root)), options_(options) {}

  // Prepares the way to stop the evaluation, sets up the limiter, loads the container and creates
  // the children. The children start from the queue, after remaining_ has been set; a container
  // without children goes straight to its own scripts.
  void start() {
    auto self = shared_from_this();
    if (finished()) return;
    try {
      require_hooks(state_.hooks());
      // Under the policy that returns, stops arrive through PoolStop from other threads. Under the
      // one that exits, the loop watches the signals itself, on the main thread and not on
      // Windows. Both installers do nothing when repeated, so child tasks may pass here too.
      if (!stop_policy().exits()) {
        state_.install_stop_hook();
      } else if (on_main_thread() && core::host_os() != core::Os::windows) {
        state_.install_signals();
      }
      if (options_.verbose) clock_.emplace();
      // Checked in child tasks as well, but the limiter is created just once: the first task to
      // find none makes it and remembers that it owns it, and its descendants share it. A value
      // such as 0 is refused even where a limiter already exists.
      if (const auto tasks = options_.tasks) {
        if (*tasks < 1) throw core::ValueError("Must allow at least one task, provided in tasks parameter.");
        if (!state_.limiter()) {
          state_.limiter() = std::make_shared<Limiter>(*tasks);
          owned_limiter_ = state_.limiter();
        }
      }
      container_ = std::make_shared<const core::Container>(to_container(state_.hooks().get_container(root_)));
    } catch (...) {
      return finish(Outcome::fail(std::current_exception()));
    }
    const std::vector<std::string> ids = container_->children();
    if (ids.empty()) return run_own_scripts();
    phase_ = Phase::children;
    remaining_ = ids.size();
    for (const auto& id : ids) {
      auto child = std::make_shared<TreeTask>(state_, id, options_,
                                              [this, self](const Outcome& outcome) { child_done(outcome); });
      state_.add_task(child);
      children_.push_back(child);
    }
    for (const auto& child : children_) state_.post([child] { child->start(); });
  }

 private:
  // The phase decides what a cancellation does. `pending` lasts until the container is loaded; a
  // container without children skips `children`.
  enum class Phase { pending, children, scripts, ended };

  // Counts the children down. With three children, remaining_ goes 3, 2, 1, 0, and the container's
  // own scripts start at 0, so they run after those of its children. The phase check drops
  // outcomes that arrive once the task has left the waiting phase.
  void child_done(const Outcome& outcome) {
    auto self = shared_from_this();
    if (finished() || phase_ != Phase::children) return;
    if (outcome.failed()) {
      // The other children are not waited for.
      phase_ = Phase::ended;
      return finish(outcome);
    }
    if (outcome.cancelled()) {
      // A cancelled wait returns at once: no own scripts, no `complete`.
      phase_ = Phase::ended;
      return finish(Outcome::ok());
    }
    if (--remaining_ == 0) run_own_scripts();
  }

  void run_own_scripts() {
    auto self = shared_from_this();
    phase_ = Phase::scripts;
    container_run_ = std::make_shared<ContainerRun>(state_, container_, options_,
                                                    [this, self](const Outcome& outcome) { scripts_done(outcome); });
    container_run_->start();
  }

  // Runs the `complete` hook before finish(), so the parent, which counts this task on finish(),
  // goes on after the hook has returned. An exception from the hook fails the task.
  void scripts_done(const Outcome& outcome) {
    auto self = shared_from_this();
    if (finished()) return;
    phase_ = Phase::ended;
    if (outcome.failed()) return finish(outcome);
    try {
      if (state_.hooks().complete) state_.hooks().complete();
    } catch (...) {
      return finish(Outcome::fail(std::current_exception()));
    }
    // The task that created the limiter drops it, so a later evaluation can choose another limit.
    // One given through set_semaphore() has no owning task and stays.
    if (owned_limiter_ && state_.limiter() == owned_limiter_) state_.limiter().reset();
    if (clock_) log("[Container " + container_id_text(*container_) + "] " + clock_->seconds() + " s");
    finish(Outcome::ok());
  }

  // Before the start, the task counts as cancelled. While waiting for children it ends normally,
  // then cancels them; their outcomes find it finished, and its own scripts are never started.
  // While its scripts run, the cancellation goes to the ContainerRun and the task ends through
  // scripts_done().
  void on_cancel() override {
    auto self = shared_from_this();
    switch (phase_) {
      case Phase::pending: return finish(Outcome::cancel());
      case Phase::children: {
        phase_ = Phase::ended;
        auto children = children_;
        finish(Outcome::ok());
        for (const auto& child : children) child->cancel();
        return;
      }
      case Phase::scripts: return container_run_->cancel();
      case Phase::ended: return;
    }
  }

  LoopState& state_;
  std::string root_;
  EvalOptions options_;
  Phase phase_ = Phase::pending;
  std::optional<Stopwatch> clock_;
  std::shared_ptr<Limiter> owned_limiter_;
  std::shared_ptr<const core::Container> container_;
  std::vector<std::shared_ptr<TreeTask>> children_;
  std::size_t remaining_ = 0;
  std::shared_ptr<ContainerRun> container_run_;
};

}  // namespace

// --------------------------------------------------------------- loop state
LoopState::LoopState(Runner& owner, uv_loop_t* uv_loop) : runner(owner), loop(uv_loop) {
  uv_idle_init(loop, &idle);
  idle.data = this;
}

LoopState::~LoopState() = default;

// Must be called from within a catch block. Later exceptions are dropped in favour of the first.
void LoopState::note_internal_error() {
  if (!internal_error) internal_error = std::current_exception();
}

// Queues a callback for a later turn of the loop. An active idle handle keeps the loop from
// blocking or running out of work, and is stopped when the queue is empty. Loop thread only:
// neither the queue nor the handle is guarded.
void LoopState::post(std::function<void()> callback) {
  ready.push_back(std::move(callback));
  if (uv_is_active(reinterpret_cast<uv_handle_t*>(&idle))) return;
  uv_idle_start(&idle, [](uv_idle_t* handle) {
    auto* state = static_cast<LoopState*>(handle->data);
    std::deque<std::function<void()>> batch;
    // The batch is taken out first, so what a callback posts lands in the fresh queue and waits
    // for the next turn instead of lengthening this one. Exceptions are kept because they must not
    // pass through libuv's C frames.
    batch.swap(state->ready);
    for (auto& callback : batch) {
      try {
        callback();
      } catch (...) {
        state->note_internal_error();
      }
    }
    if (state->ready.empty()) uv_idle_stop(handle);
  });
}

// Prunes finished and expired entries once the list holds more than 64: with 65 in it, the next
// call cleans up before adding. The order of the rest is kept, as cancel_all() relies on it.
void LoopState::add_task(const OperationPtr& task) {
  if (tasks.size() > 64)
    std::erase_if(tasks, [](const auto& weak) {
      auto task = weak.lock();
      return !task || task->finished();
    });
  tasks.push_back(task);
}

void LoopState::cancel_all() {
  // Creation order: a parent is cancelled before its children.
  const auto snapshot = tasks;
  // Iterates over a copy, because a continuation run by cancel() may start another evaluation and
  // so add to the list.
  for (const auto& weak : snapshot) {
    if (auto task = weak.lock()) task->cancel();
  }
}

// libuv calls the handler on the loop's thread as an ordinary callback, not in signal context, so
// on_signal() may allocate, print and touch the tables.
void LoopState::install_signals() {
  if (signals_installed) return;
  signals_installed = true;
  const int numbers[2] = {SIGINT, SIGTERM};
  for (int i = 0; i < 2; ++i) {
    uv_signal_init(loop, &signals[i]);
    signals[i].data = this;
    uv_signal_start(
        &signals[i], [](uv_signal_t* handle, int signum) { static_cast<LoopState*>(handle->data)->on_signal(signum); },
        numbers[i]);
    // The handlers alone never keep the loop running.
    uv_unref(reinterpret_cast<uv_handle_t*>(&signals[i]));
  }
}

// The first signal wraps up, the second forces the end. `closing` is set at once, so script tasks
// already queued ahead of the posted stop do not launch anything; the message and the signalling
// follow from the queue.
void LoopState::on_signal(int signum) {
  note_stop();
  switch (stops.request()) {
    case StopStep::wrap_up:
      closing = true;
      silence_logger(async_logger_name);
      post([this, signum] {
        print_line("\nWrapping up, please wait...");
        stop(signum);
      });
      return;
    case StopStep::end_scripts: return force_exit();
    case StopStep::none: return;
  }
}

// Collects in stop_pids the scripts to wait for. One that could not be signalled is left out,
// since its end may not follow from the stop. When nothing is left to wait for, no exit would
// trigger the cancellation, so it happens here.
void LoopState::stop(std::optional<int> signum) {
  for (const auto& [pid, process] : processes) {
    if (!signum || signal_script(pid, *signum) == 0) stop_pids.insert(pid);
  }
  stop_waiting = true;
  if (stop_pids.empty()) {
    stop_waiting = false;
    cancel_all();
  }
}

// A second signal: the running scripts are not waited for any more.
void LoopState::force_exit() {
  closing = true;
  // With an empty table no further exit would arrive to end the program. Otherwise process_ended()
  // ends it when the last script has been reaped.
  if (processes.empty()) exit_now(stops.exit_status());
  for (const auto& [pid, process] : processes) signal_script(pid, SIGTERM);
  start_kill_timer();
}

void LoopState::install_stop_hook() {
  if (stop_hook) return;
  // The handle has to be ready before the LoopActivation exists: if a stop was already requested,
  // stop_requested() may be called at once and sends to it.
  uv_async_init(loop, &stop_async,
                [](uv_async_t* handle) { static_cast<LoopState*>(handle->data)->apply_stop_request(); });
  stop_async.data = this;
  // The hook alone never keeps the loop running.
  uv_unref(reinterpret_cast<uv_handle_t*>(&stop_async));
  stop_hook = std::make_unique<PoolStop::LoopActivation>(*this);
}

// Runs on the stopping thread. The loop raises requested_step and never lowers it: a failed
// exchange reloads `seen`, and the attempt ends once the stored step is at least as high.
// uv_async_send() is the libuv call meant for use from other threads; the work is left to
// apply_stop_request().
void LoopState::stop_requested(StopStep step) {
  int seen = requested_step.load();
  while (seen < static_cast<int>(step) && !requested_step.compare_exchange_weak(seen, static_cast<int>(step))) {
  }
  uv_async_send(&stop_async);
}

// On the loop's thread: the first request lets the running scripts end, the
// second ends them (SIGTERM, SIGKILL after the grace); then everything left
// is cancelled and the evaluation throws EvaluationCancelled.
void LoopState::apply_stop_request() {
  // libuv may merge several sends into one callback, so two quick stops can show up here as a
  // single end_scripts. Both parts below then run in the same call: first the wrap-up, then the
  // ending of the scripts.
  const auto step = static_cast<StopStep>(requested_step.load());
  if (step == StopStep::none) return;
  if (!stops.requested()) {
    stops.request();
    closing = true;
    stop(std::nullopt);
  }
  if (step == StopStep::end_scripts && !stops.ending_scripts()) {
    stops.end_now();
    for (const auto& [pid, process] : processes) signal_script(pid, SIGTERM);
    start_kill_timer();
  }
}

// Started at most once, so a later call does not extend a grace that is already running. The timer
// does not repeat.
void LoopState::start_kill_timer() {
  if (kill_timer_started) return;
  uv_timer_init(loop, &kill_timer);
  kill_timer.data = this;
  kill_timer_started = true;
  uv_timer_start(
      &kill_timer,
      [](uv_timer_t* timer) {
        auto* state = static_cast<LoopState*>(timer->data);
        state->kill_due = true;
#ifdef SIGKILL
        // terminate_processes() uses the same timer just to wake its wait, and leaves further
        // signalling to end_scripts(). The timer itself sends SIGKILL when a second stop request
        // is in force.
        if (state->stops.ending_scripts()) {
          for (const auto& [pid, process] : state->processes) signal_script(pid, SIGKILL);
        }
#endif
      },
      static_cast<uint64_t>(kill_grace().count()), 0);
}

// Called after the pid has left the table. After a second request under the policy that exits, the
// last script to be reaped ends the program here. Otherwise a stop waits until stop_pids is empty;
// pids outside that set change nothing.
void LoopState::process_ended(int pid) {
  if (stop_policy().exits() && stops.ending_scripts() && processes.empty()) exit_now(stops.exit_status());
  if (!stop_waiting || stop_pids.erase(pid) == 0 || !stop_pids.empty()) return;
  stop_waiting = false;
  // Posted, so the cancellation and its continuations run outside the exit callback that led here.
  post([this] { cancel_all(); });
}

// Ends the scripts still in the table and turns the loop until they are reaped. As it calls
// uv_run(), which is not reentrant, it must not be reached from a callback of the same loop.
void LoopState::terminate_processes() {
  closing = true;
  if (processes.empty()) return;
  ScriptEnding ending;
  ending.running = [this] {
    std::vector<int> pids;
    for (const auto& [pid, process] : processes) pids.push_back(pid);
    return pids;
  };
  // The kill timer wakes the loop when the grace is over.
  ending.wait_reaped = [this](std::optional<ScriptEnding::Clock::time_point> until) {
    if (until) start_kill_timer();
    while (!processes.empty()) {
      // Returning false says the grace ran out with scripts still running. The flag is tested
      // before each turn, as UV_RUN_ONCE may block and it is the timer that wakes it.
      if (until && kill_due) return false;
      uv_run(loop, UV_RUN_ONCE);
    }
    return true;
  };
  end_scripts(ending, SIGTERM, kill_grace());
  uv_timer_stop(&kill_timer);
}

// Empties the queue, closes the handles and turns the loop until libuv has let go of them. The
// rounds are limited so that callbacks which keep posting cannot hold it up forever.
void LoopState::close() {
  // Callbacks still queued only see ended operations; let them run out.
  for (int round = 0; round < 1000 && !ready.empty(); ++round) {
    std::deque<std::function<void()>> batch;
    batch.swap(ready);
    for (auto& callback : batch) {
      try {
        callback();
      } catch (...) {
        note_internal_error();
      }
    }
  }
  ready.clear();
  auto close_handle = [this](uv_handle_t* handle) {
    ++closing_handles;
    // The close callback finds its LoopState through `data`, so the field is set again whatever it
    // held before.
    handle->data = this;
    uv_close(handle, [](uv_handle_t* closed) { --static_cast<LoopState*>(closed->data)->closing_handles; });
  };
  close_handle(reinterpret_cast<uv_handle_t*>(&idle));
  if (stop_hook) {
    // No stop reaches the loop any more once this returns.
    stop_hook.reset();
    close_handle(reinterpret_cast<uv_handle_t*>(&stop_async));
  }
  if (signals_installed) {
    for (auto& signal : signals) close_handle(reinterpret_cast<uv_handle_t*>(&signal));
  }
  if (kill_timer_started) close_handle(reinterpret_cast<uv_handle_t*>(&kill_timer));
  // A copy, because closing a run can raise its `closed` event, which erases it from live_runs.
  const auto runs = live_runs;
  for (ProcessRun* run : runs) run->close_handles();
  while (closing_handles > 0 || !live_runs.empty()) uv_run(loop, UV_RUN_ONCE);
}

// ------------------------------------------------------------------- runner
Runner::Runner() : launcher_(std::make_shared<UvProcessLauncher>()) { hooks_.script_error = default_script_error; }

// An error kept from a callback would be thrown by release_loop() and must not leave a destructor.
// If a loop is still attached, it is turned here, so it has to be alive and not already running.
Runner::~Runner() {
  try {
    release_loop();
  } catch (...) {
  }
}

// Sets a limit that outlasts single evaluations. It is refused while a limiter exists, including
// one that a running evaluation created from its `tasks` option.
void Runner::set_semaphore(long long value) {
  if (limiter_) throw core::DorvError("Semaphore already set.");
  limiter_ = std::make_shared<Limiter>(value);
}

// Evaluations on the same loop share one LoopState, and so the queue, the process table and the
// stop. Another loop is refused until release_loop() has been called.
LoopState& Runner::attach(uv_loop_t* loop) {
  if (state_ && state_->loop != loop) throw core::DorvError("The runner is already working on another event loop.");
  if (!state_) state_ = std::make_unique<LoopState>(*this, loop);
  return *state_;
}

// Cancelling first means that scripts reaped in the next step report to finished operations and
// set nothing new going. The stored exception is copied out before the state is destroyed, and
// thrown when the runner is already free for another loop. Not to be called from a callback of the
// loop.
void Runner::release_loop() {
  if (!state_) return;
  state_->cancel_all();
  state_->terminate_processes();
  state_->close();
  std::exception_ptr internal = state_->internal_error;
  state_.reset();
  if (internal) std::rethrow_exception(internal);
}

std::size_t Runner::running_processes() const { return state_ ? state_->processes.size() : 0; }

// Nothing starts within this call: the start is queued, so `done` cannot run before the caller has
// the returned operation.
OperationPtr Runner::eval_tree(uv_loop_t* loop, const std::string& root, const EvalOptions& options,
                               Operation::Continuation done) {
  LoopState& state = attach(loop);
  auto task = std::make_shared<TreeTask>(state, root, options, std::move(done));
  state.add_task(task);
  state.post([task] { task->start(); });
  return task;
}

// The container is copied, so the caller's may go away. The stop handling and the `tasks` limit
// are set up by TreeTask::start(); this run has them if a tree evaluation on the same loop has
// installed them. cancel_all() reaches it through the script tasks that its groups register.
OperationPtr Runner::eval_container(uv_loop_t* loop, const core::Container& container, const EvalOptions& options,
                                    Operation::Continuation done) {
  LoopState& state = attach(loop);
  auto run = std::make_shared<ContainerRun>(state, std::make_shared<const core::Container>(container), options,
                                            std::move(done));
  state.post([run] { run->start(); });
  return run;
}

OperationPtr Runner::run_scripts(uv_loop_t* loop, const core::Container& container,
                                 const std::vector<core::ScriptAssociation>& associations, const EvalOptions& options,
                                 Operation::Continuation done) {
  LoopState& state = attach(loop);
  auto run = std::make_shared<GroupRun>(state, std::make_shared<const core::Container>(container), associations,
                                        options, std::move(done));
  state.post([run] { run->start(); });
  return run;
}

OperationPtr Runner::run_script(uv_loop_t* loop, const std::string& script_id, const std::string& script_path,
                                const std::string& container_id,
                                std::function<void(const Outcome&, const std::string& output)> done) {
  LoopState& state = attach(loop);
  // The continuation reads the output of the run it belongs to.
  auto holder = std::make_shared<std::weak_ptr<ProcessRun>>();
  // The continuation needs the run that is only being built here, so it gets a holder filled in
  // afterwards. The pointer in it is weak, as a strong one would make the run own itself.
  auto run = std::make_shared<ProcessRun>(
      state, script_id, script_path, container_id, true, [holder, done](const Outcome& outcome) {
        auto process = holder->lock();
        // A failed or cancelled run hands over an empty string, not the output it had collected.
        done(outcome, outcome.done() && process ? process->output() : std::string());
      });
  *holder = run;
  state.post([run] { run->start(); });
  return run;
}

void Runner::eval_tree_sync(const std::string& root, const core::Json& options) {
  check_kwargs(options, "eval_tree_sync", async_keywords());
  eval_tree_sync(root, run_options(options), async_options(options));
}

// Kept apart from async_option_table(): an option added there needs its name here too, since
// check_kwargs() is given this list.
const std::vector<std::string>& async_keywords() {
  static const std::vector<std::string> keys = {"scripts", "tasks", "ignore_errors", "verbose"};
  return keys;
}

const OptionTable<AsyncOptions>& async_option_table() {
  static const OptionTable<AsyncOptions> table = {
      {{"tasks", "-t,--tasks",
        "Limit the number of concurrent tasks. If flag is not provided no limit is used. If flag is provided but no "
        "value is given, default values is 16.",
        OptionInfo::Kind::optional_count, 16},
       [](const core::Json& tasks, AsyncOptions& into) {
         // A null leaves `tasks` unset, which means no limit. The range is not checked here: 0
         // gets through and is refused by TreeTask::start().
         if (tasks.is_null()) return;
         if (!tasks.is_number_integer()) throw core::TypeError("Parameter tasks must be None or an integer.");
         into.tasks = tasks.get<long long>();
       }},
  };
  return table;
}

AsyncOptions async_options(const core::Json& options) { return read_options(async_option_table(), options); }

// Runs an evaluation to its end on a loop of its own and blocks meanwhile. Errors are held back
// until the runner has released the loop and the loop is closed, so no script or handle outlives
// the call, whichever way it ends.
void Runner::eval_tree_sync(const std::string& root, const RunOptions& run, const AsyncOptions& backend) {
  EvalOptions options;
  static_cast<RunOptions&>(options) = run;
  static_cast<AsyncOptions&>(options) = backend;
  if (state_) throw core::DorvError("The runner is already working on another event loop.");
  uv_loop_t loop;
  if (int err = uv_loop_init(&loop); err != 0)
    throw std::runtime_error(std::string("uv_loop_init: ") + uv_strerror(err));
  std::optional<Outcome> result;
  std::exception_ptr error;
  try {
    OperationPtr task = eval_tree(&loop, root, options, [&result](const Outcome& outcome) { result = outcome; });
    while (!result) {
      // uv_run() returns 0 when nothing active is left. Without a result and with an empty queue
      // no later turn could bring one, so this throws instead of spinning forever.
      if (uv_run(&loop, UV_RUN_ONCE) == 0 && !result && state_->ready.empty()) {
        throw std::logic_error("The evaluation stalled with nothing left to run.");
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  // Stopped from another thread (PoolStop::stop): whatever the stop made of the scripts, a cancellation.
  const bool stopped = state_ && state_->stop_hook && state_->stops.requested();
  try {
    release_loop();
  } catch (...) {
    // The first error is kept, so trouble while cleaning up does not hide the reason the
    // evaluation broke off.
    if (!error) error = std::current_exception();
  }
  // uv_loop_close() refuses a loop that still has open handles, so those remaining are closed and
  // the loop is run once more for their close callbacks.
  uv_walk(
      &loop,
      [](uv_handle_t* handle, void*) {
        if (!uv_is_closing(handle)) uv_close(handle, nullptr);
      },
      nullptr);
  uv_run(&loop, UV_RUN_DEFAULT);
  uv_loop_close(&loop);
  // A requested stop comes before other errors, since scripts ended by it may have failed for that
  // reason alone. Next come errors of the run itself, then the failure the evaluation reported. A
  // cancelled outcome without such a stop returns normally.
  if (stopped) throw EvaluationCancelled();
  if (error) std::rethrow_exception(error);
  if (result && result->failed()) std::rethrow_exception(result->error);
}

}  // namespace dorv::runners::runner_async
