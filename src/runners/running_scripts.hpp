#pragma once
// The script processes of the thread-pool evaluator, process-wide, so that a
// stop can reach them. Every script leads a process group of its own, so a
// signal reaches the script itself and whatever it started, not only the
// shell in front of it.
#include <chrono>
#include <functional>

namespace dorv::runners {

// How long a script that was asked to end gets before SIGKILL (both back-ends).
std::chrono::milliseconds kill_grace();
void set_kill_grace(std::chrono::milliseconds grace);

// Sends `signum` to the process group that `pid` leads (the process alone
// where there are no groups). Returns 0 or a negative errno.
int signal_script(int pid, int signum);

namespace running_scripts {

// Runs `spawn` (which starts a script and returns its pid, 0 when it could
// not start it, or throws) and
// notes the script as running. While a termination is under way it starts
// nothing and parks the calling thread: the termination ends the program.
int start(const std::function<int()>& spawn);

// The script `pid` was reaped. While a termination is under way, parks the
// calling thread instead of letting it report the script's end.
void ended(int pid);

// Sends `signum` to every running script, waits up to kill_grace() for
// them to be reaped, sends SIGKILL to the rest and waits for those. From
// the first call on, no script starts and no reaped one is reported.
void terminate(int signum);

// As terminate(), for a run that returns to its caller: nothing is parked;
// until reopen() a script that would start throws DorvError instead.
void end_all(int signum);
// Lets scripts start again after end_all().
void reopen();

}  // namespace running_scripts
}  // namespace dorv::runners
