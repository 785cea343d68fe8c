/*
 * Logs the request and hands SIGINT, as a plain argument, to the stop object shared by the pool.
 */
#include "desktop/lib/in_process_stop.hpp"

#include <csignal>

#include "desktop/lib/analysis_log.hpp"
#include "runners/pool_stop.hpp"

namespace dorv::desktop {

void request_in_process_stop() {
  qCDebug(analysisLog) << "Asking the in-process run to wrap up.";
  runners::PoolStop::instance().stop(SIGINT);
}

}  // namespace dorv::desktop
