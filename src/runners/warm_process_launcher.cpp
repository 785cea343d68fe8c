#include "runners/warm_process_launcher.hpp"

#include <optional>
#include <system_error>

#include "core/unique_fd.hpp"
#include "runners/output_capture.hpp"
#include "runners/process_spawn.hpp"
#include "runners/running_scripts.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace dorv::runners {

WarmProcessLauncher::WarmProcessLauncher(WarmStart warm) : warm_(std::move(warm)) {
  idle_.push_back(std::make_unique<ScriptServer>(current_environment(), warm_.preload));
}

WarmProcessLauncher::~WarmProcessLauncher() = default;

std::unique_ptr<ScriptServer> WarmProcessLauncher::take() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      auto server = std::move(idle_.back());
      idle_.pop_back();
      return server;
    }
  }
  // Another thread runs a script at the same time: it gets a server of its own.
  return std::make_unique<ScriptServer>(current_environment(), warm_.preload);
}

void WarmProcessLauncher::give_back(std::unique_ptr<ScriptServer> server) {
  std::lock_guard<std::mutex> lock(mutex_);
  idle_.push_back(std::move(server));
}

#ifdef _WIN32

ScriptResult WarmProcessLauncher::run(const ScriptLaunch&, const std::function<void()>&) {
  throw ScriptServerError("--warm starts scripts by forking a Python process, which Windows cannot do.");
}

#else

namespace {
using Fd = core::UniqueFd;

// Reads what `fd` holds without waiting; false at its end.
bool read_now(int fd, OutputCapture& into) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}
}  // namespace

ScriptResult WarmProcessLauncher::run(const ScriptLaunch& launch, const std::function<void()>& on_start) {
  std::unique_ptr<ScriptServer> server = take();
  // One pipe takes both output streams, so the output keeps their order.
  uv_file fds[2];
  if (const int err = uv_pipe(fds, UV_NONBLOCK_PIPE, 0); err != 0) throw_spawn_error("python", err);
  Fd reader(fds[0]), writer(fds[1]);

  std::uint64_t id = 0;
  std::string refused;
  const int pid = running_scripts::start([&] {
    id = server->request(launch.script_path, launch.env, 0, writer.get(), writer.get());
    writer.reset();
    const ScriptServer::Reply reply = server->wait_for(id, ScriptServer::Reply::Kind::started);
    if (reply.kind == ScriptServer::Reply::Kind::failed) {
      refused = reply.message;
      return 0;
    }
    return static_cast<int>(reply.value);
  });
  if (pid == 0) {
    give_back(std::move(server));
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "Could not start python (" + refused + ")");
  }
  if (on_start) on_start();

  OutputCapture output(launch.keep_output);
  bool reading = true;
  std::optional<long long> status;
  try {
    for (;;) {
      // Replies may wait in the queue already (read with the one before).
      auto& replies = server->replies();
      for (auto it = replies.begin(); it != replies.end(); ++it) {
        if (it->id == id && it->kind == ScriptServer::Reply::Kind::exited) {
          status = it->value;
          replies.erase(it);
          break;
        }
      }
      if (status) break;
      pollfd watched[2] = {{server->fd(), POLLIN, 0}, {reading ? reader.get() : -1, POLLIN, 0}};
      if (::poll(watched, 2, -1) < 0 && errno != EINTR) throw ScriptServerError("The script server is unreachable.");
      if (reading && watched[1].revents != 0) reading = read_now(reader.get(), output);
    }
  } catch (const ScriptServerError&) {
    // Its end will never be known: it must not run on unwatched.
    signal_script(pid, SIGKILL);
    running_scripts::ended(pid);
    throw;
  }
  // The script is done when its process ends, even when something it left
  // running still holds the pipe: take what is there.
  if (reading) read_now(reader.get(), output);
  running_scripts::ended(pid);
  give_back(std::move(server));
  return ScriptResult{static_cast<int>(*status), output.take(), {}};
}

#endif

}  // namespace dorv::runners
