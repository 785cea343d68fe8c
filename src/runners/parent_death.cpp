#include "runners/parent_death.hpp"

#ifdef __linux__
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <mutex>
#endif

namespace dorv::runners {

#ifdef __linux__
namespace {

// The process id of the program while this thread starts a script; 0 otherwise.
thread_local pid_t spawning_from = 0;

// Runs in the child of every fork() of the process, before libuv's own set-up
// and the exec: only async-signal-safe calls.
void in_child() {
  if (spawning_from == 0) return;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The program died between the fork and the prctl: nobody would send it.
  if (::getppid() != spawning_from) ::raise(SIGKILL);
}

}  // namespace

ParentDeathScope::ParentDeathScope() : outer_(spawning_from) {
  static std::once_flag registered;
  std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, in_child); });
  spawning_from = ::getpid();
}

ParentDeathScope::~ParentDeathScope() { spawning_from = outer_; }
#else
ParentDeathScope::ParentDeathScope() : outer_(0) {}
ParentDeathScope::~ParentDeathScope() = default;
#endif

}  // namespace dorv::runners
