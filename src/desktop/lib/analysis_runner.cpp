/*
 * Runs an analysis in a separate process and, when that reports proc_error, falls back to the
 * in-process runner. The signals of both runners lead to the same handlers, which emit a message
 * and then pass through runner_finished. There the state returns to ready before runnerFinished is
 * emitted, so a listener may start the next run.
 */
#include "desktop/lib/analysis_runner.hpp"

namespace dorv::desktop {

AnalysisRunner::AnalysisRunner(QObject* parent, int io_timeout_ms) : QObject(parent), io_timeout_(io_timeout_ms) {
  connect(&native_, &InProcessRunner::success, this, &AnalysisRunner::runner_success);
  connect(&native_, &InProcessRunner::error, this, &AnalysisRunner::runner_error);
  connect(&native_, &InProcessRunner::terminated, this, &AnalysisRunner::runner_terminated);
}

void AnalysisRunner::set_analysis_state(AnalysisState state) {
  state_ = state;
  emit analysisStateChanged(state);
}

void AnalysisRunner::analyze(const QString& root) {
  if (process_ != nullptr) {
    // The last process has ended (or is left to end); it reports no more.
    process_->disconnect(this);
    // A slot on runnerFinished may call analyze while the old process is still emitting its
    // signal, so it must not be deleted at once.
    process_->deleteLater();
  }
  process_ = new DorvRunnerProcess(io_timeout_, this);
  connect(process_, &DorvRunnerProcess::success, this, &AnalysisRunner::runner_success);
  connect(process_, &DorvRunnerProcess::terminated, this, &AnalysisRunner::runner_terminated);
  connect(process_, &DorvRunnerProcess::proc_error, this, [this, root](const QString& text) { fall_back(root, text); });
  connect(process_, &DorvRunnerProcess::proc_output, this, &AnalysisRunner::runner_output);
  connect(process_, &DorvRunnerProcess::script_error, this, &AnalysisRunner::runner_error);
  // Set before run, so that a run ending at once still leaves the state at ready.
  set_analysis_state(AnalysisState::running);
  process_->run(root);
}

// Emits no runnerFinished: the analysis goes on in this process, and the native runner's own
// signal ends it.
void AnalysisRunner::fall_back(const QString& root, const QString& text) {
  emit message(Message::error(text + QStringLiteral("\nAttempting native runner.")));
  analyze_native(root);
}

void AnalysisRunner::analyze_native(const QString& root) {
  if (native_.isRunning()) return;  // one in-process run at a time; its end reports
  native_.run(root);
}

void AnalysisRunner::cancel_analysis() {
  set_analysis_state(AnalysisState::cancelling);
  // Asked first because process_ still points at the failed process during a fallback.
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
  runner_finished();
}

void AnalysisRunner::runner_error(const QString& text) {
  emit message(Message::error(text));
  runner_finished();
}

void AnalysisRunner::runner_terminated() {
  emit message(Message::success(QStringLiteral("Analysis terminated.")));
  runner_finished();
}

void AnalysisRunner::runner_finished() {
  set_analysis_state(AnalysisState::ready);
  emit runnerFinished();
}

}  // namespace dorv::desktop
