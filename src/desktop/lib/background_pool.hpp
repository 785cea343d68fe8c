#pragma once
// The desktop's thread pools for work off the window's thread, never Qt's
// global pool: QCoreApplication's destructor waits for every task of that
// one, so a read stuck on a file kept a closed window's process running, and
// a few stuck previews took the threads status reads need. Each kind of
// work has a small pool of its own, and the pools are never destroyed.
class QThreadPool;

namespace dorv::desktop {

enum class Background {
  preview,  // data previews: a slow file holds up only other previews
  project,  // status reads and the watcher's folder listings
};

QThreadPool& background_pool(Background work);

// Whether a task of any pool is under way.
bool background_busy();

// Ends the program with `status` once the window and the application are
// gone: with background work still under way, without the static
// destructors (a task may still use what they destroy) and without
// waiting for it.
[[noreturn]] void exit_leaving_background_work(int status);

}  // namespace dorv::desktop
