#pragma once
// Everything about running one project's analysis, apart from any widget: the
// runner (the analysis process, the in-process run when that cannot start),
// each Container's status (read on a worker with what `dorv status` reads,
// and the progress of the run going on), and the failures a run reports.
// What it has to tell the user leaves on `message`.
#include <QObject>
#include <QString>

#include "desktop/analysis/analysis_runner.hpp"
#include "desktop/analysis/dorv_runner_process.hpp"
#include "desktop/analysis/run_choices.hpp"
#include "desktop/analysis/run_status.hpp"
#include "desktop/lib/message.hpp"
#include "desktop/lib/shell_enums.hpp"

namespace dorv::desktop {

class StatusWorker;

class AnalysisSession : public QObject {
  Q_OBJECT

 public:
  // `io_timeout_ms`: how long the analysis process waits for more output
  // before it reports what it has.
  explicit AnalysisSession(QObject* parent = nullptr, int io_timeout_ms = DorvRunnerProcess::default_io_timeout_ms);

  AnalysisRunner* runner() const { return runner_; }
  // Each Container's status; the session's own, never null.
  RunStatus* run_status() const { return run_status_; }
  StatusWorker* status_worker() const { return status_worker_; }

  AnalysisState analysis_state() const { return runner_->analysis_state(); }
  void set_analysis_state(AnalysisState state) { runner_->set_analysis_state(state); }

  // A run of `root` within the project `project` with `choices`; progress is
  // forgotten first, failures are reported as the choices ask.
  void start(const QString& root, const RunChoices& choices, const QString& project);
  // The in-process run on `root`, the state running until it ends.
  void start_native(const QString& root);
  void cancel();

  // Computes every Container's status of the project `root` anew on a worker:
  // at once (dropping a read under way), or after the reads under way (files
  // that keep changing still get a status read to its end). During a run it
  // waits for the run's end: the state is recorded then, and read before it
  // would call what the run just did out of date again.
  enum class RefreshWhen { now, free };
  void refresh_status(const QString& root, RefreshWhen when = RefreshWhen::now);
  // The project's object files changed: the next status loads it anew
  // (otherwise the status worker keeps the project it loaded last).
  void project_changed();

 signals:
  void message(const dorv::desktop::Message& message);
  void analysisStateChanged(dorv::desktop::AnalysisState state);
  // After every run, the state ready again: what the run wrote is read anew.
  void runFinished();

 private:
  AnalysisRunner* runner_;
  RunStatus* run_status_;
  StatusWorker* status_worker_;
  // The run going on goes past failures; the log of its last failure.
  bool keep_going_run_ = false;
  QString failed_log_;
  // A status read was skipped or dropped while a run went on; its project.
  bool status_deferred_ = false;
  QString status_root_;
};

}  // namespace dorv::desktop
