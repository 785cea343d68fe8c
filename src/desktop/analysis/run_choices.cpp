#include "desktop/analysis/run_choices.hpp"

#include <QDir>

#include "desktop/lib/desktop_settings.hpp"

namespace dorv::desktop {

RunChoices RunChoices::from_settings() {
  const DesktopSettings settings = DesktopSettings::load();
  RunChoices choices;
  choices.keep_going = settings.keep_going;
  choices.keep_logs = settings.keep_logs;
  return choices;
}

void RunChoices::save_preferences() const {
  DesktopSettings settings;
  settings.keep_going = keep_going;
  settings.keep_logs = keep_logs;
  settings.save_run_choices();
}

RunScope scope_of(RunScope asked, const QString& target, const QString& project_root) {
  if (asked != RunScope::selected || project_root.isEmpty()) return asked;
  return QDir::cleanPath(target) == QDir::cleanPath(project_root) ? RunScope::whole : asked;
}

QStringList run_options(const RunChoices& choices, const QString& events, const QString& logs) {
  QStringList options;
  // Every run records what it ran in the project's one state file (that of
  // the outermost Container), so the status and the next "only what changed"
  // know it: a Container alone needs nothing more than a plain run, the whole
  // project says --force, and only what changed --changed.
  if (choices.scope == RunScope::changed) options << QStringLiteral("--changed");
  if (choices.scope == RunScope::whole) options << QStringLiteral("--force");
  if (choices.keep_going) options << QStringLiteral("--keep-going");
  if (!logs.isEmpty()) options << QStringLiteral("--log-dir") << logs;
  if (!events.isEmpty()) options << QStringLiteral("--events") << events;
  return options;
}

}  // namespace dorv::desktop
