#include "runners/warm_loop_launcher.hpp"

#include <functional>
#include <map>
#include <system_error>

#include "runners/output_capture.hpp"
#include "runners/process_spawn.hpp"
#include "runners/running_scripts.hpp"
#include "runners/uv_output_pipes.hpp"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

namespace dorv::runners {

#ifdef _WIN32

class WarmLoopLauncher::Hub {};

// The server lives no longer than this constructor, and `hub_` stays null.
WarmLoopLauncher::WarmLoopLauncher(WarmStart warm) { ScriptServer server(current_environment(), warm.preload); }
WarmLoopLauncher::~WarmLoopLauncher() = default;
std::shared_ptr<LoopScript> WarmLoopLauncher::start(uv_loop_t*, const ScriptLaunch&, LoopScriptEvents) {
  throw ScriptServerError("--warm starts scripts by forking a Python process, which Windows cannot do.");
}

#else

namespace {
class WarmScript;
}

// The server and what listens to it on the loop: its replies reach the
// scripts waiting for them. The watch is open while any script's handles are.
class WarmLoopLauncher::Hub : public std::enable_shared_from_this<Hub> {
 public:
  // The environment is taken once, when the launcher is made; each script's own comes with its
  // request.
  explicit Hub(const WarmStart& warm) : server(current_environment(), warm.preload) {}

  void attach(uv_loop_t* loop);
  // A script's handles are closed; `then` runs once nothing of the hub is left open on the loop.
  void detach(std::function<void()> then);
  // Replies read meanwhile are handed out on the loop's next turn.
  void dispatch_soon() { uv_timer_start(&watch_->timer, on_timer, 0, 0); }
  void dispatch();
  void lose_all(std::exception_ptr error);

  ScriptServer server;
  // Plain pointers, valid because a script erases its entry before the release() that may let go
  // of its `keep_alive_`.
  std::map<std::uint64_t, WarmScript*> waiting;  // by request id, until their end is known

 private:
  // Allocated apart from the Hub because libuv needs the handles' memory until their close
  // callbacks, and by then the Hub may already have opened a new watch.
  struct Watch {
    uv_poll_t poll{};
    uv_timer_t timer{};
    uv_loop_t* loop = nullptr;
    // Keeps the Hub, and the server's descriptor being polled, until both handles are closed.
    std::shared_ptr<Hub> hub;
    int open = 0;
    std::function<void()> then;
  };
  static void on_poll(uv_poll_t* handle, int, int) { static_cast<Watch*>(handle->data)->hub->dispatch(); }
  static void on_timer(uv_timer_t* handle) { static_cast<Watch*>(handle->data)->hub->dispatch(); }
  static void on_watch_closed(uv_handle_t* handle) {
    auto* watch = static_cast<Watch*>(handle->data);
    // The poll and the timer close separately; the second callback does the work.
    if (--watch->open > 0) return;
    // Taken out before the delete and called after it, so that `then` runs when no handle memory
    // is left.
    auto then = std::move(watch->then);
    delete watch;
    if (then) then();
  }

  Watch* watch_ = nullptr;
  // Scripts attached and not yet detached; the watch closes when this falls to 0.
  int users_ = 0;
};

namespace {

class WarmScript final : public LoopScript, public std::enable_shared_from_this<WarmScript> {
 public:
  WarmScript(std::shared_ptr<WarmLoopLauncher::Hub> hub, const ScriptLaunch& launch, LoopScriptEvents events)
      : hub_(std::move(hub)), events_(std::move(events)), pipes_(2, launch.keep_output, report_output_keep) {}

  void start(uv_loop_t* loop, const ScriptLaunch& launch) {
    uv_file out[2] = {-1, -1}, err[2] = {-1, -1};
    const auto close_fds = [&] {
      for (uv_file fd : {out[0], out[1], err[0], err[1]}) {
        if (fd >= 0) ::close(fd);
      }
    };
    std::uint64_t id = 0;
    ScriptServer::Reply reply;
    try {
      if (const int e = uv_pipe(out, UV_NONBLOCK_PIPE, 0); e != 0) throw_spawn_error("python", e);
      if (const int e = uv_pipe(err, UV_NONBLOCK_PIPE, 0); e != 0) throw_spawn_error("python", e);
      id = hub_->server.request(launch.script_path, launch.env, 0, out[1], err[1]);
      ::close(out[1]);
      ::close(err[1]);
      out[1] = err[1] = -1;
      reply = hub_->server.wait_for(id, ScriptServer::Reply::Kind::started);
      if (reply.kind == ScriptServer::Reply::Kind::failed) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "Could not start python (" + reply.message + ")");
      }
    } catch (...) {
      close_fds();
      end_events();
      throw;
    }
    id_ = id;
    pid_ = static_cast<int>(reply.value);
    hub_->attach(loop);
    hub_->waiting[id_] = this;
    pipes_.init(loop, {[this] { maybe_complete(); }, [this] { release(); }});
    pipes_.open(0, out[0]);
    pipes_.open(1, err[0]);
    keep_alive_ = shared_from_this();
    // Both pipes, and the script's end as the server reports it.
    open_handles_ = 3;
    pipes_.start_reading();
    hub_->dispatch_soon();
  }

  int pid() const override { return pid_; }

  void close() override {
    if (!exited_) {
      // Given up on: its end is not waited for any more.
      exited_ = true;
      hub_->waiting.erase(id_);
      release();
    }
    pipes_.close();
  }

  // The server reaped the script.
  void ended(int returncode) {
    hub_->waiting.erase(id_);
    exited_ = true;
    returncode_ = returncode;
    if (events_.exited) events_.exited();
    // The script is done when its process ends, even when something it left
    // running still holds a pipe.
    pipes_.drain_and_close();
    maybe_complete();
    release();
  }

  // The server is gone: the script's end will never be known, so it ends now.
  void lost(std::exception_ptr error) {
    hub_->waiting.erase(id_);
    signal_script(pid_, SIGKILL);
    exited_ = true;
    lost_ = std::move(error);
    if (events_.exited) events_.exited();
    pipes_.close();
    maybe_complete();
    release();
  }

 private:
  // One of the pipes closed, or the script's end is known.
  void release() {
    if (--open_handles_ > 0) return;
    auto self = std::move(keep_alive_);
    // The lambda carries the last reference, so the object lives until `closed` has been called.
    // For the last script on the hub that is after the watch has closed as well.
    hub_->detach([self] { self->end_events(); });
  }

  void end_events() {
    LoopScriptEvents events = std::move(events_);
    // A moved-from callback has an unspecified value, so the members are emptied explicitly.
    events_ = {};
    if (events.closed) events.closed();
  }

  void maybe_complete() {
    if (completed_ || !exited_ || !pipes_.done()) return;
    completed_ = true;
    if (lost_) {
      if (events_.failed) events_.failed(lost_);
      return;
    }
    if (events_.done) events_.done(returncode_, pipes_.take(0), pipes_.take(1));
  }

  std::shared_ptr<WarmLoopLauncher::Hub> hub_;
  LoopScriptEvents events_;
  UvOutputPipes pipes_;
  int open_handles_ = 0;
  std::shared_ptr<WarmScript> keep_alive_;
  std::uint64_t id_ = 0;
  int pid_ = 0;
  bool exited_ = false;
  bool completed_ = false;
  int returncode_ = 0;
  std::exception_ptr lost_;
};

}  // namespace

// The first script opens the watch and later ones share it. One hub serves one loop at a time;
// another loop is accepted only after the last script has detached.
void WarmLoopLauncher::Hub::attach(uv_loop_t* loop) {
  ++users_;
  if (watch_ && watch_->loop == loop) return;
  if (watch_) {
    --users_;
    throw core::DorvError("The script server already serves another event loop.");
  }
  watch_ = new Watch;
  watch_->loop = loop;
  watch_->hub = shared_from_this();
  watch_->poll.data = watch_;
  watch_->timer.data = watch_;
  uv_poll_init(loop, &watch_->poll, server.fd());
  uv_timer_init(loop, &watch_->timer);
  // Counts the two handles that on_watch_closed() must see closed.
  watch_->open = 2;
  // UV_DISCONNECT also wakes the loop when the server hangs up, so dispatch() runs and finds the
  // loss.
  uv_poll_start(&watch_->poll, UV_READABLE | UV_DISCONNECT, on_poll);
}

void WarmLoopLauncher::Hub::detach(std::function<void()> then) {
  // With two scripts attached, the first to go gets `then` at once; the second brings the count to
  // 0 and has to wait for the watch to close.
  if (--users_ > 0 || !watch_) {
    if (then) then();
    return;
  }
  Watch* watch = watch_;
  // Cleared before the handles are closed, so a script started in between opens a fresh watch
  // instead of joining one that is going away.
  watch_ = nullptr;
  watch->then = std::move(then);
  // The watch holds the hub until it is closed; the hub may end with it.
  uv_close(reinterpret_cast<uv_handle_t*>(&watch->poll), on_watch_closed);
  uv_close(reinterpret_cast<uv_handle_t*>(&watch->timer), on_watch_closed);
}

void WarmLoopLauncher::Hub::dispatch() {
  // The callbacks below may drop other owners of the hub, which must last until this loop is left.
  auto self = shared_from_this();
  for (;;) {
    ScriptServer::Reply reply;
    try {
      // Asked anew on each turn and emptied one by one: a callback may start another script, whose
      // wait_for() changes the queue.
      auto& replies = server.replies();
      if (replies.empty()) return;
      reply = std::move(replies.front());
      replies.pop_front();
    } catch (const ScriptServerError&) {
      lose_all(std::current_exception());
      return;
    }
    // The `started` and `failed` replies matter only to the start() that waits for them.
    if (reply.kind != ScriptServer::Reply::Kind::exited) continue;
    auto found = waiting.find(reply.id);
    // No entry means that the script was given up with close(), so its end interests nobody.
    if (found == waiting.end()) continue;
    // ended() may drop the script's hold on itself, so this reference carries it through the call.
    auto script = found->second->shared_from_this();
    script->ended(static_cast<int>(reply.value));
  }
}

void WarmLoopLauncher::Hub::lose_all(std::exception_ptr error) {
  // A connection that has hung up stays ready, and the poll would wake the loop again and again.
  if (watch_) uv_poll_stop(&watch_->poll);
  // A copy, because lost() erases from `waiting` while this loop runs.
  const auto scripts = waiting;
  for (const auto& [id, script] : scripts) script->shared_from_this()->lost(error);
}

WarmLoopLauncher::WarmLoopLauncher(WarmStart warm) : hub_(std::make_shared<Hub>(warm)) {}

// Gives up only the launcher's share of the hub: scripts and an open watch hold it too, so the
// server lasts until they have let go.
WarmLoopLauncher::~WarmLoopLauncher() = default;

std::shared_ptr<LoopScript> WarmLoopLauncher::start(uv_loop_t* loop, const ScriptLaunch& launch,
                                                    LoopScriptEvents events) {
  auto script = std::make_shared<WarmScript>(hub_, launch, std::move(events));
  script->start(loop, launch);
  return script;
}

#endif

}  // namespace dorv::runners
