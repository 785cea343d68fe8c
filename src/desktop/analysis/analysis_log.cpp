/*
 * Defines the logging category that the analysis launch code writes to.
 */
#include "desktop/analysis/analysis_log.hpp"

Q_LOGGING_CATEGORY(analysisLog, "dorv.desktop.analysis")
