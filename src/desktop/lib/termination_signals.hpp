#pragma once
// A logout or `kill` asks the program to end with SIGTERM (SIGHUP, SIGINT
// from a terminal): it then ends as File > Quit does, so the project's view
// is remembered and a run is stopped as on any quit, instead of the process
// vanishing. A second such signal ends it at once.
#include <QObject>
#include <functional>

namespace dorv::desktop {

// Calls `then` on the thread of `parent` (once) when one of the signals
// arrives. On platforms without POSIX signals it does nothing.
void on_termination_signal(QObject* parent, std::function<void()> then);

}  // namespace dorv::desktop
