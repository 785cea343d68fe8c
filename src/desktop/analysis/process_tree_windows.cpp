// Windows: a snapshot of all processes names each one's parent.
#if defined(_WIN32)
#include <windows.h>
// After windows.h.
#include <tlhelp32.h>

#include "desktop/analysis/process_tree.hpp"

namespace dorv::desktop::process_tree {

std::optional<std::vector<qint64>> children(qint64 pid) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
  bool exists = false;
  std::vector<qint64> found;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    // One pass answers both questions. The process must be seen itself, since Windows keeps a
    // parent's id in its children after that parent has ended, so finding children does not prove
    // that it exists.
    if (entry.th32ProcessID == DWORD(pid)) exists = true;
    if (entry.th32ParentProcessID == DWORD(pid)) found.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  if (!exists) return std::nullopt;
  return found;
}

bool terminate(qint64 pid) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid));
  if (process == nullptr) return false;
  // The process ends with exit code 1 and gets no chance to clean up.
  const bool ended = TerminateProcess(process, 1) != 0;
  CloseHandle(process);
  return ended;
}

}  // namespace dorv::desktop::process_tree
#endif
