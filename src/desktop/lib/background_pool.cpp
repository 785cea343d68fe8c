/*
 * Gives each kind of background work its own thread pool, made on first use, and picks the way the
 * program ends by whether a pool still has active threads.
 */
#include "desktop/lib/background_pool.hpp"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace dorv::desktop {

namespace {

QThreadPool* make_pool(int threads) {
  auto* pool = new QThreadPool;
  pool->setMaxThreadCount(threads);
  return pool;
}

}  // namespace

QThreadPool& background_pool(Background work) {
  // Made once and never deleted: a pool's destructor waits for its tasks.
  static QThreadPool* const previews = make_pool(2);
  // An ideal count of 1 gives 2 threads, 3 stays 3 and 16 gives 4.
  static QThreadPool* const project = make_pool(std::clamp(QThread::idealThreadCount(), 2, 4));
  return work == Background::preview ? *previews : *project;
}

bool background_busy() {
  for (Background work : {Background::preview, Background::project}) {
    if (background_pool(work).activeThreadCount() > 0) return true;
  }
  return false;
}

void exit_leaving_background_work(int status) {
  if (background_busy()) {
    // std::_Exit need not flush the C streams, so buffered output could be lost without this.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  std::exit(status);
}

}  // namespace dorv::desktop
