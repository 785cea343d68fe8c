#include "desktop/lib/run_choices.hpp"

#include <QSettings>

namespace dorv::desktop {

namespace {
const QString keep_going_key = QStringLiteral("analysis/keep_going");
const QString keep_logs_key = QStringLiteral("analysis/keep_logs");
}  // namespace

RunChoices RunChoices::from_settings() {
  QSettings settings;
  RunChoices choices;
  choices.keep_going = settings.value(keep_going_key, false).toBool();
  choices.keep_logs = settings.value(keep_logs_key, false).toBool();
  return choices;
}

void RunChoices::save_preferences() const {
  QSettings settings;
  settings.setValue(keep_going_key, keep_going);
  settings.setValue(keep_logs_key, keep_logs);
}

QStringList run_options(const RunChoices& choices, const QString& events, const QString& logs) {
  QStringList options;
  // The whole project records what it ran, so that the status and the next
  // "only what changed" know it; a Container alone keeps no state of its own.
  if (choices.scope == RunScope::changed) options << QStringLiteral("--changed");
  if (choices.scope == RunScope::whole) options << QStringLiteral("--force");
  if (choices.keep_going) options << QStringLiteral("--keep-going");
  if (!logs.isEmpty()) options << QStringLiteral("--log-dir") << logs;
  if (!events.isEmpty()) options << QStringLiteral("--events") << events;
  return options;
}

}  // namespace dorv::desktop
