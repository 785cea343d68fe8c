#include "desktop/lib/in_process_stop.hpp"

#include "desktop/lib/analysis_log.hpp"

namespace dorv::desktop {

void request_in_process_stop() {
  qCDebug(analysisLog) << "The in-process run finishes its running scripts before it ends.";
}

}  // namespace dorv::desktop
