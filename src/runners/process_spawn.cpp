#include "runners/process_spawn.hpp"

#include <algorithm>
#include <functional>
#include <system_error>

#ifndef _WIN32
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "runners/parent_death.hpp"
#include "runners/running_scripts.hpp"
#include "runners/script_failure.hpp"

namespace dorv::runners {

SpawnSpec::SpawnSpec(const ShellInvocation& invocation, Environment env)
    : file_(invocation.file), args_(invocation.args), env_(std::move(env)), verbatim_(invocation.verbatim_arguments) {
  for (const auto& [name, value] : invocation.env) set_env(env_, name, value);
  for (auto& arg : args_) argv_.push_back(arg.data());
  argv_.push_back(nullptr);
  for (auto& entry : env_) envp_.push_back(entry.data());
  envp_.push_back(nullptr);
}

uv_process_options_t SpawnSpec::options(uv_exit_cb on_exit, uv_stdio_container_t* stdio, int stdio_count) {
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
  options.flags |= UV_PROCESS_DETACHED;
#endif
  if (verbatim_) options.flags |= UV_PROCESS_WINDOWS_VERBATIM_ARGUMENTS;
  return options;
}

void throw_spawn_error(const std::string& file, int uv_error) {
  throw std::system_error(std::error_code(-uv_error, std::generic_category()),
                          "Could not start " + file + " (" + uv_strerror(uv_error) + ")");
}

void drain_pipe(uv_pipe_t* pipe, OutputCapture& into) {
#ifndef _WIN32
  uv_os_fd_t fd;
  if (uv_fileno(reinterpret_cast<uv_handle_t*>(pipe), &fd) != 0) return;
  int pending = 0;
  if (::ioctl(fd, FIONREAD, &pending) != 0) return;
  char buffer[65536];
  while (pending > 0) {
    const ssize_t n = ::read(fd, buffer, std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(pending)));
    if (n <= 0) return;
    into.append(buffer, static_cast<std::size_t>(n));
    pending -= static_cast<int>(n);
  }
#else
  (void)pipe;
  (void)into;
#endif
}

namespace {
struct CombinedRun {
  explicit CombinedRun(std::optional<std::size_t> keep) : output(keep) {}
  uv_process_t process{};
  uv_pipe_t reader{};
  bool reading = false;
  OutputCapture output;
  bool exited = false;
  long long exit_status = 0;
  int term_signal = 0;
};

void on_alloc(uv_handle_t*, size_t suggested, uv_buf_t* buf) {
  buf->base = new char[suggested];
  buf->len = static_cast<decltype(buf->len)>(suggested);
}

void on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
  auto* run = static_cast<CombinedRun*>(stream->data);
  if (nread > 0) run->output.append(buf->base, static_cast<std::size_t>(nread));
  delete[] buf->base;
  if (nread < 0 && run->reading) {
    run->reading = false;
    uv_close(reinterpret_cast<uv_handle_t*>(stream), nullptr);
  }
}

void on_exit(uv_process_t* process, int64_t exit_status, int term_signal) {
  auto* run = static_cast<CombinedRun*>(process->data);
  run->exited = true;
  run->exit_status = exit_status;
  run->term_signal = term_signal;
  uv_close(reinterpret_cast<uv_handle_t*>(process), nullptr);
#ifndef _WIN32
  // The script is done when its process ends, even when something it left
  // running still holds the pipe: take what is there and stop reading.
  if (run->reading) {
    run->reading = false;
    drain_pipe(&run->reader, run->output);
    uv_close(reinterpret_cast<uv_handle_t*>(&run->reader), nullptr);
  }
#endif
}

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
}  // namespace

ProcessResult run_script_process(const ShellInvocation& invocation, Environment env,
                                 const std::function<void()>& on_start, std::optional<std::size_t> keep_output) {
  SpawnSpec launch(invocation, std::move(env));
  uv_loop_t loop;
  if (int err = uv_loop_init(&loop); err != 0) throw_spawn_error(launch.file(), err);

  // One pipe takes both output streams, so the output keeps their order.
  uv_file fds[2];
  if (int err = uv_pipe(fds, UV_NONBLOCK_PIPE, 0); err != 0) {
    uv_loop_close(&loop);
    throw_spawn_error(launch.file(), err);
  }
  CombinedRun run(keep_output);
  uv_stdio_container_t stdio[3];
  stdio[0].flags = UV_INHERIT_FD;
  stdio[0].data.fd = 0;
  stdio[1].flags = UV_INHERIT_FD;
  stdio[1].data.fd = fds[1];
  stdio[2].flags = UV_INHERIT_FD;
  stdio[2].data.fd = fds[1];
  uv_process_options_t options = launch.options(on_exit, stdio, 3);
  run.process.data = &run;
  int spawned = 0;
  running_scripts::start([&] {
    const ParentDeathScope ends_with_us;
    spawned = uv_spawn(&loop, &run.process, &options);
    return spawned == 0 ? run.process.pid : 0;
  });
  uv_fs_t close_req;
  uv_fs_close(&loop, &close_req, fds[1], nullptr);
  uv_fs_req_cleanup(&close_req);
  if (spawned != 0) {
    uv_fs_close(&loop, &close_req, fds[0], nullptr);
    uv_fs_req_cleanup(&close_req);
    close_all(&loop);
    throw_spawn_error(launch.file(), spawned);
  }
  if (on_start) on_start();

  const int pid = run.process.pid;
  uv_pipe_init(&loop, &run.reader, 0);
  run.reader.data = &run;
  uv_pipe_open(&run.reader, fds[0]);
  run.reading = true;
  uv_read_start(reinterpret_cast<uv_stream_t*>(&run.reader), on_alloc, on_read);
  uv_run(&loop, UV_RUN_DEFAULT);
  close_all(&loop);
  running_scripts::ended(pid);
  return ProcessResult{returncode_of(run.exit_status, run.term_signal), run.output.take()};
}

}  // namespace dorv::runners
