#include "runners/process_spawn.hpp"

#include <algorithm>
#include <functional>
#include <system_error>

#include "runners/parent_death.hpp"
#include "runners/running_scripts.hpp"
#include "runners/script_failure.hpp"
#include "runners/uv_output_pipes.hpp"

namespace dorv::runners {

// The pointer arrays are filled after args_ and env_ have their final contents, since a growing
// vector may move its strings. Use a plan in place: the pointers of a copy would still lead to the
// strings of the plan it was copied from.
SpawnPlan::SpawnPlan(const ShellInvocation& invocation, Environment env)
    : file_(invocation.file), args_(invocation.args), env_(std::move(env)), verbatim_(invocation.verbatim_arguments) {
  for (const auto& [name, value] : invocation.env) set_env(env_, name, value);
  for (auto& arg : args_) argv_.push_back(arg.data());
  argv_.push_back(nullptr);
  for (auto& entry : env_) envp_.push_back(entry.data());
  envp_.push_back(nullptr);
}

// The result points into this plan, so the plan must stay alive and unchanged until uv_spawn
// returns. The two Windows flags have no effect on other systems.
uv_process_options_t SpawnPlan::options(uv_exit_cb on_exit, uv_stdio_container_t* stdio, int stdio_count) {
  uv_process_options_t options{};
  options.exit_cb = on_exit;
  options.file = file_.c_str();
  options.args = argv_.data();
  options.env = envp_.data();
  options.cwd = nullptr;
  options.stdio = stdio;
  options.stdio_count = stdio_count;
  options.flags = UV_PROCESS_WINDOWS_HIDE;
#ifndef _WIN32
  // A session, and so a process group, of its own: a stop signals the group.
  if (own_session_) options.flags |= UV_PROCESS_DETACHED;
#endif
  if (verbatim_) options.flags |= UV_PROCESS_WINDOWS_VERBATIM_ARGUMENTS;
  return options;
}

// On POSIX a libuv error is the negated errno, so the sign is turned back to get a generic error
// code: on Linux a missing program arrives as -2 and is thrown as code 2, no such file or
// directory.
void throw_spawn_error(const std::string& file, int uv_error) {
  throw std::system_error(std::error_code(-uv_error, std::generic_category()),
                          "Could not start " + file + " (" + uv_strerror(uv_error) + ")");
}

namespace {
// One process on a loop of its own, with one or two pipes for its output.
struct OwnLoopRun {
  OwnLoopRun(std::optional<std::size_t> keep, bool combined) : pipes(combined ? 1 : 2, keep, keep) {}
  uv_process_t process{};
  UvOutputPipes pipes;
  bool exited = false;
  long long exit_status = 0;
  int term_signal = 0;
};

void on_exit(uv_process_t* process, int64_t exit_status, int term_signal) {
  auto* run = static_cast<OwnLoopRun*>(process->data);
  run->exited = true;
  run->exit_status = exit_status;
  run->term_signal = term_signal;
  uv_close(reinterpret_cast<uv_handle_t*>(process), nullptr);
  // The process is done when it ends, even when something it left running
  // still holds a pipe.
  run->pipes.drain_and_close();
}

// uv_loop_close refuses a loop with open handles, and a handle counts as open until its close
// callback phase has run, hence the extra uv_run. The memory of the handles must stay valid until
// then.
void close_all(uv_loop_t* loop) {
  uv_walk(
      loop,
      [](uv_handle_t* handle, void*) {
        if (!uv_is_closing(handle)) uv_close(handle, nullptr);
      },
      nullptr);
  uv_run(loop, UV_RUN_DEFAULT);
  uv_loop_close(loop);
}

// Without a callback uv_fs_close works synchronously, so the loop need not run.
void close_fd(uv_loop_t* loop, uv_file fd) {
  uv_fs_t request;
  uv_fs_close(loop, &request, fd, nullptr);
  uv_fs_req_cleanup(&request);
}

struct Ended {
  int pid = 0;
  int returncode = 0;
};

// Runs `program` to its end on a loop of its own. `inherit_input`: standard
// input is ours, else empty. `combined` (as `run` was made): one pipe takes
// both output streams, so the output keeps their order (all in the first).
// `spawn` calls the function it is given, which starts the process and
// returns its pid (0 when it could not start it).
Ended run_on_own_loop(SpawnPlan& program, OwnLoopRun& run, bool inherit_input, bool combined,
                      const std::function<void(const std::function<int()>&)>& spawn,
                      const std::function<void()>& on_start) {
  uv_loop_t loop;
  if (int err = uv_loop_init(&loop); err != 0) throw_spawn_error(program.file(), err);

  const int pipe_count = combined ? 1 : 2;
  uv_file fds[2][2];
  for (int i = 0; i < pipe_count; ++i) {
    if (int err = uv_pipe(fds[i], UV_NONBLOCK_PIPE, 0); err != 0) {
      for (int k = 0; k < i; ++k) {
        close_fd(&loop, fds[k][0]);
        close_fd(&loop, fds[k][1]);
      }
      uv_loop_close(&loop);
      throw_spawn_error(program.file(), err);
    }
  }
  uv_stdio_container_t stdio[3];
  if (inherit_input) {
    stdio[0].flags = UV_INHERIT_FD;
    stdio[0].data.fd = 0;
  } else {
    stdio[0].flags = UV_IGNORE;  // the null device
  }
  stdio[1].flags = UV_INHERIT_FD;
  stdio[1].data.fd = fds[0][1];
  stdio[2].flags = UV_INHERIT_FD;
  stdio[2].data.fd = combined ? fds[0][1] : fds[1][1];
  uv_process_options_t options = program.options(on_exit, stdio, 3);
  run.process.data = &run;
  int spawned = 0;
  spawn([&] {
    spawned = uv_spawn(&loop, &run.process, &options);
    return spawned == 0 ? run.process.pid : 0;
  });
  for (int i = 0; i < pipe_count; ++i) close_fd(&loop, fds[i][1]);
  if (spawned != 0) {
    for (int i = 0; i < pipe_count; ++i) close_fd(&loop, fds[i][0]);
    close_all(&loop);
    throw_spawn_error(program.file(), spawned);
  }
  if (on_start) on_start();

  const int pid = run.process.pid;
  run.pipes.init(&loop, {});
  for (int i = 0; i < pipe_count; ++i) run.pipes.open(static_cast<std::size_t>(i), fds[i][0]);
  run.pipes.start_reading();
  uv_run(&loop, UV_RUN_DEFAULT);
  close_all(&loop);
  return Ended{pid, returncode_of(run.exit_status, run.term_signal)};
}
}  // namespace

ProcessResult run_script_process(const ShellInvocation& invocation, Environment env,
                                 const std::function<void()>& on_start, std::optional<std::size_t> keep_output) {
  SpawnPlan plan(invocation, std::move(env));
  OwnLoopRun run(keep_output, /*combined=*/true);
  const Ended ended = run_on_own_loop(
      plan, run, /*inherit_input=*/true, /*combined=*/true,
      [](const std::function<int()>& start) {
        running_scripts::start([&] {
          const ParentDeathScope ends_with_us;
          return start();
        });
      },
      on_start);
  running_scripts::ended(ended.pid);
  return ProcessResult{ended.returncode, run.pipes.take(0)};
}

ProgramResult run_program(const std::vector<std::string>& args) {
  SpawnPlan plan(ShellInvocation{args.at(0), args, {}, false}, current_environment());
  plan.keep_process_group();
  OwnLoopRun run(std::nullopt, /*combined=*/false);
  const Ended ended = run_on_own_loop(plan, run, /*inherit_input=*/false, /*combined=*/false,
                                      [](const std::function<int()>& start) { start(); }, {});
  return ProgramResult{ended.returncode, run.pipes.take(0), run.pipes.take(1)};
}

}  // namespace dorv::runners
