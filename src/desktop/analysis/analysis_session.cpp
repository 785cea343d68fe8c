#include "desktop/analysis/analysis_session.hpp"

#include <QFileInfo>
#include <QJsonValue>

#include "desktop/analysis/status_worker.hpp"

namespace dorv::desktop {

AnalysisSession::AnalysisSession(QObject* parent, int io_timeout_ms)
    : QObject(parent), runner_(new AnalysisRunner(this, io_timeout_ms)), run_status_(new RunStatus(this)),
      status_worker_(new StatusWorker(this)) {
  // A run that stops at a failure reports it once, at its end: that report carries the log.
  connect(runner_, &AnalysisRunner::message, this, [this](const Message& reported) {
    Message shown = reported;
    if (shown.type == MessageType::error && !shown.log && !failed_log_.isEmpty()) shown.log = failed_log_;
    emit message(shown);
  });
  connect(runner_, &AnalysisRunner::analysisStateChanged, this, &AnalysisSession::analysisStateChanged);
  // A run that was stopped or killed may never say it ended: its end is the runner's.
  connect(runner_, &AnalysisRunner::runnerFinished, run_status_, &RunStatus::end_progress);
  connect(runner_, &AnalysisRunner::runnerFinished, this, &AnalysisSession::runFinished);
  connect(runner_, &AnalysisRunner::runEvent, run_status_, &RunStatus::apply_event);
  connect(status_worker_, &StatusWorker::ready, this, [this](const StatusSnapshot& snapshot) {
    // A read begun before the run started is as stale as one made during it.
    if (analysis_state() != AnalysisState::ready) {
      status_deferred_ = true;
      return;
    }
    run_status_->apply(snapshot);
  });
  connect(runner_, &AnalysisRunner::analysisStateChanged, this, [this](AnalysisState state) {
    if (state != AnalysisState::ready || !status_deferred_) return;
    status_deferred_ = false;
    if (!status_root_.isEmpty()) refresh_status(status_root_);
  });
  connect(run_status_, &RunStatus::scriptFailed, this,
          [this](const QString& container, const QString& script, const QJsonValue& exit_status, const QString& log) {
            const QString ending = exit_status.isDouble() ? QStringLiteral("exit status %1").arg(exit_status.toInt())
                                                          : QStringLiteral("could not start");
            Message failed = Message::error(
                QStringLiteral("Script failed (%1): %2\nin %3").arg(ending, QFileInfo(script).fileName(), container));
            if (!log.isEmpty()) failed.log = log;
            failed_log_ = log;
            // Only a run that goes on lists its failures as they happen.
            if (keep_going_run_) emit message(failed);
          });
}

void AnalysisSession::start(const QString& root, const RunChoices& choices, const QString& project) {
  run_status_->clear_progress();
  keep_going_run_ = choices.keep_going;
  failed_log_.clear();
  runner_->analyze(root, choices, project);
}

void AnalysisSession::start_native(const QString& root) {
  if (analysis_state() == AnalysisState::ready) set_analysis_state(AnalysisState::running);
  runner_->analyze_native(root);
}

void AnalysisSession::cancel() { runner_->cancel_analysis(); }

void AnalysisSession::project_changed() { status_worker_->project_changed(); }

void AnalysisSession::refresh_status(const QString& root, RefreshWhen when) {
  status_root_ = root;
  if (analysis_state() != AnalysisState::ready) {
    status_deferred_ = true;
    return;
  }
  if (root.isEmpty()) return;
  if (when == RefreshWhen::free) {
    status_worker_->refresh_when_free(root);
  } else {
    status_worker_->refresh(root);
  }
}

}  // namespace dorv::desktop
