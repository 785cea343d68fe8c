#pragma once
// Debug log of the analysis launch: which runner was tried and why it ended.
// Shown with QT_LOGGING_RULES="dorv.desktop.analysis.debug=true".
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(analysisLog)
