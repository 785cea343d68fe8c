#pragma once
// What "Analyze" runs and how: the whole project, only what changed, or the
// selected Container; whether to go on past a failure and keep the logs.
// Keep going and keep logs are preferences; the scope is chosen per run.
#include <QString>
#include <QStringList>

namespace dorv::desktop {

enum class RunScope { whole, changed, selected };

struct RunChoices {
  RunScope scope = RunScope::whole;
  bool keep_going = false;
  bool keep_logs = false;

  // The preferences `analysis/keep_going` and `analysis/keep_logs` (false
  // when absent), with the whole project as scope.
  static RunChoices from_settings();
  void save_preferences() const;
};

// The scope a run of `target` has: the selected Container that is the
// project's root is the whole project, and records its state as such.
RunScope scope_of(RunScope asked, const QString& target, const QString& project_root);

// The run command's options for `choices` after `-r ROOT` (unquoted): the
// events stream to `events` and the logs to `logs` when not empty.
QStringList run_options(const RunChoices& choices, const QString& events, const QString& logs);

}  // namespace dorv::desktop
