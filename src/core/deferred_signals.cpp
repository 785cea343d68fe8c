/*
 * Holds back termination signals while a DeferredSignals lives and delivers the last one
 * afterwards. The outermost constructor installs a handler that stores the signal number in
 * `pending`, which the polling functions read. The outermost destructor puts the old handlers back
 * and raises that number again. Scopes share one process-wide `depth`, so inner ones change no
 * handler.
 */
#include "core/deferred_signals.hpp"

#include <atomic>
#include <csignal>

namespace dorv::core {

namespace {

constexpr int deferred[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};
constexpr int count = sizeof(deferred) / sizeof(deferred[0]);

// Written by the handler: nothing but lock-free atomics.
std::atomic<int> pending{0};
std::atomic<int> depth{0};

// A later signal overwrites an earlier one, so only the last is raised again.
extern "C" void remember(int signum) { pending.store(signum); }

#ifdef _WIN32
using Saved = void (*)(int);
Saved saved[count];
void install() {
  for (int i = 0; i < count; ++i) {
    saved[i] = std::signal(deferred[i], remember);
    // signal() tells the old handler only by replacing it, so an ignored signal is set back to
    // ignored here.
    if (saved[i] == SIG_IGN) std::signal(deferred[i], SIG_IGN);
  }
}
void restore() {
  for (int i = 0; i < count; ++i) std::signal(deferred[i], saved[i]);
}
#else
struct sigaction saved[count];
void install() {
  struct sigaction action {};
  action.sa_handler = remember;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < count; ++i) {
    sigaction(deferred[i], nullptr, &saved[i]);
    // A signal the process ignores stays ignored.
    if (saved[i].sa_handler != SIG_IGN) sigaction(deferred[i], &action, nullptr);
  }
}
void restore() {
  for (int i = 0; i < count; ++i) sigaction(deferred[i], &saved[i], nullptr);
}
#endif

}  // namespace

DeferredSignals::DeferredSignals() {
  if (depth.fetch_add(1) == 0) {
    pending.store(0);
    install();
  }
}

DeferredSignals::~DeferredSignals() {
  if (depth.fetch_sub(1) != 1) return;
  // Must come before the raise, or the signal would land in `remember` again instead of the
  // previous handler.
  restore();
  if (const int signum = pending.exchange(0)) std::raise(signum);
}

bool stop_requested() { return depth.load() > 0 && pending.load() != 0; }

void throw_if_stop_requested(const std::string& what) {
  if (stop_requested()) throw Interrupted(what + " was interrupted");
}

}  // namespace dorv::core
