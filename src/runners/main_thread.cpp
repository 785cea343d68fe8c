#include "runners/main_thread.hpp"

#include <thread>

#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace dorv::runners {

#ifndef __linux__
namespace {
// Static initialisation runs on the main thread.
const std::thread::id main_thread_id = std::this_thread::get_id();
}  // namespace
#endif

bool on_main_thread() {
#ifdef __linux__
  return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
#else
  return std::this_thread::get_id() == main_thread_id;
#endif
}

}  // namespace dorv::runners
