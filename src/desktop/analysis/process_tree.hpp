#pragma once
// Process-tree inspection for cancelling an analysis: the direct children
// of a process, and asking one to end. One implementation per platform.
#include <QtGlobal>
#include <optional>
#include <vector>

namespace dorv::desktop::process_tree {

// The direct children of process `pid`; nothing when there is no such process.
std::optional<std::vector<qint64>> children(qint64 pid);

// Asks process `pid` to end (SIGTERM; on Windows it is ended). False when
// it could not be reached.
bool terminate(qint64 pid);

}  // namespace dorv::desktop::process_tree
