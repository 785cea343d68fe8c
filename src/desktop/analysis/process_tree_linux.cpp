// Linux: the kernel lists each thread's children in /proc.
#if defined(__linux__)
#include <QDir>
#include <QFile>
#include <csignal>

#include "desktop/analysis/process_tree.hpp"

namespace dorv::desktop::process_tree {

std::optional<std::vector<qint64>> children(qint64 pid) {
  if (pid <= 0) return std::nullopt;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  if (!tasks.exists()) return std::nullopt;
  std::vector<qint64> found;
  // Each thread lists just the children it started itself, so the lists of all threads together
  // make up those of the process.
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile list(tasks.filePath(task + QStringLiteral("/children")));
    if (!list.open(QIODevice::ReadOnly)) continue;  // the thread ended meanwhile
    // The list is separated by spaces: "12 34 " splits into "12", "34" and an empty last field,
    // which fails to parse and is dropped.
    for (const QByteArray& field : list.readAll().split(' ')) {
      bool ok = false;
      const qint64 child = field.trimmed().toLongLong(&ok);
      if (ok && child > 0) found.push_back(child);
    }
  }
  return found;
}

// kill() reads zero and negative pids as process groups, so these are refused first.
bool terminate(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0; }

}  // namespace dorv::desktop::process_tree
#endif
