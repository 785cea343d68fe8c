/*
 * Counts the requests of one stop and ends running scripts in two rounds, reaching the scripts
 * through the callbacks of the ScriptEnding it is given.
 */
#include "runners/stop_procedure.hpp"

#include <csignal>

#include "runners/running_scripts.hpp"

namespace dorv::runners {

StopStep StopRequests::request() {
  // The count stays at 2, so a third request changes nothing.
  if (count_ >= 2) return StopStep::none;
  return ++count_ == 1 ? StopStep::wrap_up : StopStep::end_scripts;
}

void end_scripts(const ScriptEnding& ending, int signum, std::chrono::milliseconds grace) {
  const auto send = [&ending](int pid, int number) {
    if (ending.signal) {
      ending.signal(pid, number);
    } else {
      signal_script(pid, number);
    }
  };
  for (int pid : ending.running()) send(pid, signum);
  if (ending.wait_reaped(ending.now() + grace)) return;
#ifdef SIGKILL
  // Asked for again, so a script reaped during the grace is not sent SIGKILL.
  for (int pid : ending.running()) send(pid, SIGKILL);
#endif
  ending.wait_reaped(std::nullopt);
}

}  // namespace dorv::runners
