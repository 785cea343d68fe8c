/*
 * Turns the way a script process ended into one signed code and a fixed sentence about it.
 * returncode_of() folds a signal into a negative number, describe() reads that sign back to choose
 * the wording, and signal_repr() supplies the signal's name. ScriptFailure stores the finished
 * sentence, so what() can hand out a pointer without building anything.
 */
#include "runners/script_failure.hpp"

#include <csignal>
#include <utility>

namespace dorv::runners {

namespace {
struct SignalName {
  int number;
  const char* name;
};

// Names as Python's Signals enum gives them; the first of two aliases wins.
const SignalName signal_names[] = {
#ifdef SIGHUP
    {SIGHUP, "SIGHUP"},
#endif
    {SIGINT, "SIGINT"},
#ifdef SIGQUIT
    {SIGQUIT, "SIGQUIT"},
#endif
    {SIGILL, "SIGILL"},
#ifdef SIGTRAP
    {SIGTRAP, "SIGTRAP"},
#endif
    {SIGABRT, "SIGABRT"},
#ifdef SIGBUS
    {SIGBUS, "SIGBUS"},
#endif
    {SIGFPE, "SIGFPE"},
#ifdef SIGKILL
    {SIGKILL, "SIGKILL"},
#endif
#ifdef SIGUSR1
    {SIGUSR1, "SIGUSR1"},
#endif
    {SIGSEGV, "SIGSEGV"},
#ifdef SIGUSR2
    {SIGUSR2, "SIGUSR2"},
#endif
#ifdef SIGPIPE
    {SIGPIPE, "SIGPIPE"},
#endif
#ifdef SIGALRM
    {SIGALRM, "SIGALRM"},
#endif
    {SIGTERM, "SIGTERM"},
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
#ifdef SIGCHLD
    {SIGCHLD, "SIGCHLD"},
#endif
#ifdef SIGCONT
    {SIGCONT, "SIGCONT"},
#endif
#ifdef SIGSTOP
    {SIGSTOP, "SIGSTOP"},
#endif
#ifdef SIGTSTP
    {SIGTSTP, "SIGTSTP"},
#endif
#ifdef SIGTTIN
    {SIGTTIN, "SIGTTIN"},
#endif
#ifdef SIGTTOU
    {SIGTTOU, "SIGTTOU"},
#endif
#ifdef SIGURG
    {SIGURG, "SIGURG"},
#endif
#ifdef SIGXCPU
    {SIGXCPU, "SIGXCPU"},
#endif
#ifdef SIGXFSZ
    {SIGXFSZ, "SIGXFSZ"},
#endif
#ifdef SIGVTALRM
    {SIGVTALRM, "SIGVTALRM"},
#endif
#ifdef SIGPROF
    {SIGPROF, "SIGPROF"},
#endif
#ifdef SIGWINCH
    {SIGWINCH, "SIGWINCH"},
#endif
#ifdef SIGIO
    {SIGIO, "SIGIO"},
#endif
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#endif
#ifdef SIGSYS
    {SIGSYS, "SIGSYS"},
#endif
#ifdef SIGEMT
    {SIGEMT, "SIGEMT"},
#endif
#ifdef SIGINFO
    {SIGINFO, "SIGINFO"},
#endif
#ifdef SIGBREAK
    {SIGBREAK, "SIGBREAK"},
#endif
};

// The sign picks the sentence: -15 with SIGTERM at 15 gives "died with <Signals.SIGTERM: 15>.",
// while 3 gives "returned non-zero exit status 3."
std::string describe(int returncode, const std::string& cmd) {
  std::string text = "Command '" + cmd + "' ";
  if (returncode < 0) {
    std::string repr = signal_repr(-returncode);
    if (repr.empty()) return text + "died with unknown signal " + std::to_string(-returncode) + ".";
    return text + "died with " + repr + ".";
  }
  return text + "returned non-zero exit status " + std::to_string(returncode) + ".";
}
}  // namespace

std::string signal_repr(int signal_number) {
  for (const auto& entry : signal_names) {
    if (entry.number == signal_number) {
      return "<Signals." + std::string(entry.name) + ": " + std::to_string(signal_number) + ">";
    }
  }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  // Real-time signals are compared here, outside the table, since some C libraries compute these
  // bounds at run time. Numbers strictly between the two get no name, so describe() calls them
  // unknown.
  if (signal_number == SIGRTMIN) return "<Signals.SIGRTMIN: " + std::to_string(signal_number) + ">";
  if (signal_number == SIGRTMAX) return "<Signals.SIGRTMAX: " + std::to_string(signal_number) + ">";
#endif
  return {};
}

int returncode_of(long long exit_status, int term_signal) {
  // A signal takes precedence over the exit status: (0, 9) gives -9, (3, 0) gives 3.
  if (term_signal != 0) return -term_signal;
  return static_cast<int>(exit_status);
}

// describe() reads the members, as the parameter `cmd` has already been moved from. This relies on
// `text_` being declared after `returncode_` and `cmd_`, because members are initialized in
// declaration order.
ScriptFailure::ScriptFailure(int returncode, std::string cmd, std::string output)
    : returncode_(returncode), cmd_(std::move(cmd)), output_(std::move(output)), text_(describe(returncode_, cmd_)) {}

void ScriptFailure::set_cmd(std::string cmd) {
  cmd_ = std::move(cmd);
  // The stored sentence quotes the command, so it must be rebuilt with it. Pointers from an
  // earlier what() may no longer be valid.
  text_ = describe(returncode_, cmd_);
}

}  // namespace dorv::runners
