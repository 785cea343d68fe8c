/*
 * Passes a stop request from the desktop to the shared pool stop as SIGINT, logging it first.
 */
#include "desktop/analysis/in_process_stop.hpp"

#include <csignal>

#include "desktop/analysis/analysis_log.hpp"
#include "runners/pool_stop.hpp"

namespace dorv::desktop {

void request_in_process_stop() {
  qCDebug(analysisLog) << "Asking the in-process run to wrap up.";
  runners::PoolStop::instance().stop(SIGINT);
}

}  // namespace dorv::desktop
