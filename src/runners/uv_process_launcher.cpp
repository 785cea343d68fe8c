/*
 * Runs a script as a child process on the loop, collects its two outputs and reports its progress
 * through events. The result goes out once the process has exited and both pipes are done,
 * whichever comes last. The closed event follows when the process handle and both pipe handles
 * have been closed by the loop. Until then the object holds a reference to itself, so the caller
 * may drop its own.
 */
#include "runners/uv_process_launcher.hpp"

#include <optional>

#include "core/paths.hpp"
#include "runners/output_capture.hpp"
#include "runners/parent_death.hpp"
#include "runners/process_spawn.hpp"
#include "runners/script_command.hpp"
#include "runners/script_failure.hpp"
#include "runners/uv_output_pipes.hpp"

namespace dorv::runners {

namespace {

class UvProcess final : public LoopScript, public std::enable_shared_from_this<UvProcess> {
 public:
  UvProcess(const ScriptLaunch& launch, LoopScriptEvents events)
      : events_(std::move(events)), pipes_(2, launch.keep_output, report_output_keep) {}

  void start(uv_loop_t* loop, const ScriptLaunch& launch) {
    std::optional<SpawnPlan> spawn_plan;
    try {
      spawn_plan.emplace(script_invocation(launch.script_path, core::host_os()), launch.env);
    } catch (...) {
      // No handle is open yet, so no close callback would report closed; it is called here before
      // the error goes on.
      end_events();
      throw;
    }
    pipes_.init(loop, {[this] { maybe_complete(); }, [this] { handle_closed(); }});
    process_.data = this;
    uv_stdio_container_t stdio[3];
    stdio[0].flags = UV_INHERIT_FD;
    stdio[0].data.fd = 0;
    // The flags are seen from the child's side: it writes, and this process reads.
    stdio[1].flags = static_cast<uv_stdio_flags>(UV_CREATE_PIPE | UV_WRITABLE_PIPE);
    stdio[1].data.stream = pipes_.stream(0);
    stdio[2].flags = static_cast<uv_stdio_flags>(UV_CREATE_PIPE | UV_WRITABLE_PIPE);
    stdio[2].data.stream = pipes_.stream(1);
    uv_process_options_t options = spawn_plan->options(on_exit, stdio, 3);
    int spawned = 0;
    {
      const ParentDeathScope ends_with_us;
      spawned = uv_spawn(loop, &process_, &options);
    }
    // Set before the result is checked, because a failed uv_spawn also leaves handles to close,
    // and the object has to outlive the throw until the loop has closed them.
    keep_alive_ = shared_from_this();
    open_handles_ = 3;
    if (spawned != 0) {
      // Keeps done from being called for a script that never ran; the caller gets the exception
      // now and closed later from the loop.
      completed_ = true;
      close();
      throw_spawn_error(spawn_plan->file(), spawned);
    }
    pid_ = process_.pid;
    pipes_.start_reading();
  }

  int pid() const override { return pid_; }

  void close() override {
    auto* process = reinterpret_cast<uv_handle_t*>(&process_);
    // on_exit may have closed the process handle already, and a second uv_close is an error.
    if (!uv_is_closing(process)) uv_close(process, on_close);
    pipes_.close();
  }

 private:
  static void on_exit(uv_process_t* process, int64_t exit_status, int term_signal) {
    auto* run = static_cast<UvProcess*>(process->data);
    run->exited_ = true;
    run->returncode_ = returncode_of(exit_status, term_signal);
    uv_close(reinterpret_cast<uv_handle_t*>(process), on_close);
    // The script is done when its process ends, even when something it left
    // running still holds a pipe.
    run->pipes_.drain_and_close();
    if (run->events_.exited) run->events_.exited();
    // Where the drain closed both pipes, done is called here; otherwise the ended event of the
    // last pipe leads to it.
    run->maybe_complete();
  }

  static void on_close(uv_handle_t* handle) { static_cast<UvProcess*>(handle->data)->handle_closed(); }

  void handle_closed() {
    if (--open_handles_ == 0) {
      // The local reference lasts to the end of this block, so end_events() still runs on a living
      // object.
      auto last = std::move(keep_alive_);  // may end this object when it goes
      end_events();
    }
  }

  // Calls `closed` and lets go of the events (and what they hold).
  void end_events() {
    LoopScriptEvents events = std::move(events_);
    // A moved-from std::function may still hold something, so the members are emptied explicitly
    // before the callback runs.
    events_ = {};
    if (events.closed) events.closed();
  }

  void maybe_complete() {
    // Reached from the exit and from each pipe's end, in either order; completed_ lets the result
    // out only once.
    if (completed_ || !exited_ || !pipes_.done()) return;
    completed_ = true;
    if (events_.done) events_.done(returncode_, pipes_.take(0), pipes_.take(1));
  }

  LoopScriptEvents events_;
  uv_process_t process_{};
  UvOutputPipes pipes_;
  int open_handles_ = 0;
  std::shared_ptr<UvProcess> keep_alive_;
  int pid_ = 0;
  bool exited_ = false;
  bool completed_ = false;
  int returncode_ = 0;
};

}  // namespace

std::shared_ptr<LoopScript> UvProcessLauncher::start(uv_loop_t* loop, const ScriptLaunch& launch,
                                                     LoopScriptEvents events) {
  auto process = std::make_shared<UvProcess>(launch, std::move(events));
  process->start(loop, launch);
  return process;
}

}  // namespace dorv::runners
