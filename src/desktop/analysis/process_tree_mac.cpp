// macOS: libproc lists a process's children.
#if defined(__APPLE__)
#include <libproc.h>
#include <cerrno>
#include <signal.h>

#include "desktop/analysis/process_tree.hpp"

namespace dorv::desktop::process_tree {

std::optional<std::vector<qint64>> children(qint64 pid) {
  // Signal 0 delivers nothing and just tests for the process. Being refused permission still
  // proves that it exists, so ESRCH alone counts as gone.
  if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) return std::nullopt;
  std::vector<pid_t> buffer(256);
  int count = proc_listchildpids(static_cast<pid_t>(pid), buffer.data(), int(buffer.size() * sizeof(pid_t)));
  if (count < 0) return std::nullopt;
  std::vector<qint64> found;
  // The second bound keeps reads inside the 256 entries, whatever count is returned.
  for (int i = 0; i < count && i < int(buffer.size()); ++i) {
    if (buffer[i] > 0) found.push_back(buffer[i]);
  }
  return found;
}

// Zero or negative would address a process group.
bool terminate(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0; }

}  // namespace dorv::desktop::process_tree
#endif
