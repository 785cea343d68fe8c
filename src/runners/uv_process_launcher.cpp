/*
 * Runs a script as a child process on a libuv loop and reports its course through the
 * LoopScriptEvents callbacks. Start opens two pipes and a process handle; reads fill the two
 * captures, and once the process has ended and both pipes are finished, `done` gets the status and
 * the output. `closed` comes last, when libuv has let go of the three handles. Until then the
 * object keeps itself alive, whatever the caller does with its pointer. The state has no lock and
 * belongs to the loop's thread.
 */
#include "runners/uv_process_launcher.hpp"

#include <array>
#include <optional>

#include "core/paths.hpp"
#include "runners/output_capture.hpp"
#include "runners/parent_death.hpp"
#include "runners/process_spawn.hpp"
#include "runners/script_command.hpp"
#include "runners/script_failure.hpp"

namespace dorv::runners {

namespace {

// libuv holds raw pointers to the handles inside this object, so it must not move or be destroyed
// before their close callbacks have run.
class UvProcess final : public LoopScript, public std::enable_shared_from_this<UvProcess> {
 public:
  UvProcess(const ScriptLaunch& launch, LoopScriptEvents events)
      : events_(std::move(events)), stdout_(launch.keep_output), stderr_(report_output_keep) {}

  void start(uv_loop_t* loop, const ScriptLaunch& launch) {
    std::optional<SpawnPlan> spawn_plan;
    try {
      spawn_plan.emplace(script_invocation(launch.script_path, core::host_os()), launch.env);
    } catch (...) {
      // No handle is on the loop yet, so no close callback will come: `closed` is reported from
      // here.
      end_events();
      throw;
    }
    uv_pipe_init(loop, &out_, 0);
    uv_pipe_init(loop, &err_, 0);
    out_.data = this;
    err_.data = this;
    process_.data = this;
    uv_stdio_container_t stdio[3];
    stdio[0].flags = UV_INHERIT_FD;
    stdio[0].data.fd = 0;
    stdio[1].flags = static_cast<uv_stdio_flags>(UV_CREATE_PIPE | UV_WRITABLE_PIPE);
    stdio[1].data.stream = reinterpret_cast<uv_stream_t*>(&out_);
    stdio[2].flags = static_cast<uv_stdio_flags>(UV_CREATE_PIPE | UV_WRITABLE_PIPE);
    stdio[2].data.stream = reinterpret_cast<uv_stream_t*>(&err_);
    uv_process_options_t options = spawn_plan->options(on_exit, stdio, 3);
    int spawned = 0;
    {
      const ParentDeathScope ends_with_us;
      spawned = uv_spawn(loop, &process_, &options);
    }
    // A cycle on purpose, broken in on_close(). It is set before the failure branch because a
    // failed spawn also has handles to close.
    keep_alive_ = shared_from_this();
    // One for the process and one for each pipe; on_close() counts them down.
    open_handles_ = 3;
    if (spawned != 0) {
      // Keeps `done` from being called for a script that never ran. The caller gets the exception
      // now and `closed` later, from the loop.
      completed_ = true;
      for (uv_handle_t* handle : handles()) uv_close(handle, on_close);
      throw_spawn_error(spawn_plan->file(), spawned);
    }
    pid_ = process_.pid;
    uv_read_start(reinterpret_cast<uv_stream_t*>(&out_), on_alloc, on_read);
    uv_read_start(reinterpret_cast<uv_stream_t*>(&err_), on_alloc, on_read);
  }

  int pid() const override { return pid_; }

  // Gives the script up without sending it a signal. With the process handle closed on_exit() no
  // longer comes, so a script still running gets `closed` but no `done`.
  void close() override {
    for (uv_handle_t* handle : handles()) {
      if (!uv_is_closing(handle)) uv_close(handle, on_close);
    }
  }

 private:
  std::array<uv_handle_t*, 3> handles() {
    return {reinterpret_cast<uv_handle_t*>(&process_), reinterpret_cast<uv_handle_t*>(&out_),
            reinterpret_cast<uv_handle_t*>(&err_)};
  }

  static void on_alloc(uv_handle_t*, size_t suggested, uv_buf_t* buf) {
    buf->base = new char[suggested];
    // The type of `len` differs between Unix and Windows, hence the cast to whatever it is.
    buf->len = static_cast<decltype(buf->len)>(suggested);
  }

  static void on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
    auto* run = static_cast<UvProcess*>(stream->data);
    const bool is_out = stream == reinterpret_cast<uv_stream_t*>(&run->out_);
    if (nread > 0) (is_out ? run->stdout_ : run->stderr_).append(buf->base, static_cast<std::size_t>(nread));
    // Freed on every path: libuv also calls back with nothing read (0) or with an error after
    // on_alloc() has handed out a buffer.
    delete[] buf->base;
    // 0 means nothing to read for now; a negative value is end of file or an error, and both
    // finish this pipe.
    if (nread >= 0) return;
    run->close_pipe(is_out);
    run->maybe_complete();
  }

  void close_pipe(bool is_out) {
    bool& done = is_out ? out_done_ : err_done_;
    // End of file and on_exit() may both get here for one pipe, and uv_close() must not be called
    // twice on a handle.
    if (done) return;
    done = true;
    uv_close(reinterpret_cast<uv_handle_t*>(is_out ? &out_ : &err_), on_close);
  }

  static void on_exit(uv_process_t* process, int64_t exit_status, int term_signal) {
    auto* run = static_cast<UvProcess*>(process->data);
    run->exited_ = true;
    run->returncode_ = returncode_of(exit_status, term_signal);
    uv_close(reinterpret_cast<uv_handle_t*>(process), on_close);
#ifndef _WIN32
    // The script is done when its process ends, even when something it left
    // running still holds a pipe: take what is there and stop reading.
    for (bool is_out : {true, false}) {
      if ((is_out ? run->out_done_ : run->err_done_)) continue;
      drain_pipe(is_out ? &run->out_ : &run->err_, is_out ? run->stdout_ : run->stderr_);
      run->close_pipe(is_out);
    }
#endif
    // Comes before `done`. Outside Windows both pipes are finished by now, so `done` follows at
    // once; on Windows it waits until each pipe reports its end.
    if (run->events_.exited) run->events_.exited();
    run->maybe_complete();
  }

  static void on_close(uv_handle_t* handle) {
    auto* run = static_cast<UvProcess*>(handle->data);
    // Handles close in any order, 3 to 2 to 1 to 0, and only the last one ends the object. `last`
    // keeps it valid until end_events() has returned.
    if (--run->open_handles_ == 0) {
      auto last = std::move(run->keep_alive_);  // may end this object when it goes
      run->end_events();
    }
  }

  // Calls `closed` and lets go of the events (and what they hold).
  void end_events() {
    // Moved out first, so that a callback that reaches this object again finds no events and
    // `closed` cannot run twice.
    LoopScriptEvents events = std::move(events_);
    events_ = {};
    if (events.closed) events.closed();
  }

  void maybe_complete() {
    // Called after each step that could be the last; the flags let exactly one call through.
    if (completed_ || !exited_ || !out_done_ || !err_done_) return;
    // Set before the callback, which may call back into this object.
    completed_ = true;
    if (events_.done) events_.done(returncode_, stdout_.take(), stderr_.take());
  }

  LoopScriptEvents events_;
  uv_process_t process_{};
  uv_pipe_t out_{};
  uv_pipe_t err_{};
  int open_handles_ = 0;
  std::shared_ptr<UvProcess> keep_alive_;
  int pid_ = 0;
  bool exited_ = false;
  bool out_done_ = false;
  bool err_done_ = false;
  bool completed_ = false;
  int returncode_ = 0;
  OutputCapture stdout_;
  OutputCapture stderr_;
};

}  // namespace

std::shared_ptr<LoopScript> UvProcessLauncher::start(uv_loop_t* loop, const ScriptLaunch& launch,
                                                     LoopScriptEvents events) {
  auto process = std::make_shared<UvProcess>(launch, std::move(events));
  // When this throws, the local pointer goes, but after a failed spawn `keep_alive_` holds the
  // object until its handles are closed.
  process->start(loop, launch);
  return process;
}

}  // namespace dorv::runners
