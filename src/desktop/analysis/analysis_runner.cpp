#include "desktop/analysis/analysis_runner.hpp"

#include <QDir>

namespace dorv::desktop {

AnalysisRunner::AnalysisRunner(QObject* parent, int io_timeout_ms) : QObject(parent), io_timeout_(io_timeout_ms) {
  connect(&native_, &InProcessRunner::success, this, &AnalysisRunner::runner_success);
  connect(&native_, &InProcessRunner::error, this, &AnalysisRunner::runner_error);
  connect(&native_, &InProcessRunner::terminated, this, &AnalysisRunner::runner_terminated);
  connect(&reader_, &RunEventsReader::event, this, &AnalysisRunner::runEvent);
}

void AnalysisRunner::set_analysis_state(AnalysisState state) {
  state_ = state;
  emit analysisStateChanged(state);
}

void AnalysisRunner::analyze(const QString& root, const RunChoices& choices, const QString& project) {
  if (process_ != nullptr) {
    // The last process has ended (or is left to end); it reports no more.
    process_->disconnect(this);
    process_->deleteLater();
  }
  process_ = new DorvRunnerProcess(io_timeout_, this);
  connect(process_, &DorvRunnerProcess::success, this, &AnalysisRunner::runner_success);
  connect(process_, &DorvRunnerProcess::terminated, this, &AnalysisRunner::runner_terminated);
  connect(process_, &DorvRunnerProcess::proc_error, this,
          [this, root, choices](const QString& text) { fall_back(root, choices, text); });
  connect(process_, &DorvRunnerProcess::proc_output, this, &AnalysisRunner::runner_output);
  connect(process_, &DorvRunnerProcess::script_error, this, &AnalysisRunner::runner_error);
  if (!work_) work_ = std::make_unique<QTemporaryDir>();
  QStringList options;
  if (work_->isValid()) {
    // A file of its own per run: a late write of the last run never reaches this one.
    const QString events = work_->filePath(QStringLiteral("events-%1.jsonl").arg(++runs_));
    const QString project_root = project.isEmpty() ? root : project;
    const QString logs = choices.keep_logs ? QDir(project_root).filePath(QStringLiteral(".dorv/logs"))
                                           : work_->filePath(QStringLiteral("logs"));
    options = run_options(choices, events, logs);
    reader_.follow(events);
  } else {
    options =
        run_options(choices, {}, choices.keep_logs ? QDir(root).filePath(QStringLiteral(".dorv/logs")) : QString());
  }
  set_analysis_state(AnalysisState::running);
  process_->run(root, options);
}

void AnalysisRunner::fall_back(const QString& root, const RunChoices& choices, const QString& text) {
  emit message(Message::error(text + QStringLiteral("\nAttempting native runner.")));
  analyze_native(root, choices);
}

void AnalysisRunner::analyze_native(const QString& root, const RunChoices& choices) {
  if (native_.isRunning()) return;  // one in-process run at a time; its end reports
  native_.run(root, choices);
}

void AnalysisRunner::cancel_analysis() {
  set_analysis_state(AnalysisState::cancelling);
  if (native_.isRunning()) {
    native_.cancel();
  } else if (process_ != nullptr) {
    process_->cancel();
  }
}

void AnalysisRunner::runner_success() {
  emit message(Message::success(QStringLiteral("Analysis complete.")));
  runner_finished();
}

void AnalysisRunner::runner_output(const QString& text) {
  emit message(Message::success(QStringLiteral("[From the analysis]\n") + text));
  // A run that goes on past failures reports them while it runs: it ends with the process.
  if (process_ == nullptr || process_->state() == QProcess::NotRunning) runner_finished();
}

void AnalysisRunner::runner_error(const QString& text) {
  emit message(Message::error(text));
  runner_finished();
}

void AnalysisRunner::runner_terminated() {
  // Stopped before its end: what did not run is still to do.
  emit message(Message::warning(QStringLiteral("Analysis terminated.")));
  runner_finished();
}

void AnalysisRunner::runner_finished() {
  reader_.finish();
  set_analysis_state(AnalysisState::ready);
  emit runnerFinished();
}

}  // namespace dorv::desktop
