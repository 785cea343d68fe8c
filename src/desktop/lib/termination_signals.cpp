/*
 * Turns SIGTERM, SIGHUP and SIGINT into a call on the Qt event loop. The handler only writes a
 * byte to a pipe; a socket notifier on the other end wakes, drains the pipe and runs the callback
 * outside signal context. The pipe is made once per process and shared through wake_fds.
 */
#include "desktop/lib/termination_signals.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#endif

namespace dorv::desktop {

#ifndef _WIN32
namespace {

constexpr std::array<int, 3> signals_handled = {SIGTERM, SIGHUP, SIGINT};
int wake_fds[2] = {-1, -1};

void restore_defaults() {
  for (int signum : signals_handled) ::signal(signum, SIG_DFL);
}

// Only what is safe in a handler: a byte down the pipe, the defaults back.
extern "C" void on_signal(int signum) {
  // write may overwrite errno, which the interrupted code may be about to read.
  const int saved = errno;
  const char byte = static_cast<char>(signum);
  [[maybe_unused]] const auto written = ::write(wake_fds[1], &byte, 1);
  restore_defaults();
  errno = saved;
}

}  // namespace

void on_termination_signal(QObject* parent, std::function<void()> then) {
  if (wake_fds[0] < 0) {
    if (::pipe2(wake_fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the defaults stay
  }
  auto* notifier = new QSocketNotifier(wake_fds[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [notifier, then = std::move(then)] {
    char byte = 0;
    while (::read(wake_fds[0], &byte, 1) == 1) {
    }
    // Switched off before the call, so the callback runs at most once.
    notifier->setEnabled(false);
    then();
  });
  struct sigaction action {};
  action.sa_handler = on_signal;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // Installed last: pipe and notifier must exist before a handler can write.
  for (int signum : signals_handled) ::sigaction(signum, &action, nullptr);
}
#else
void on_termination_signal(QObject*, std::function<void()>) {}
#endif

}  // namespace dorv::desktop
