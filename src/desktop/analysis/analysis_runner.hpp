#pragma once
// The project view's analysis command: runs the analysis process, falls
// back to the in-process run when the process cannot run, keeps the
// command's state and reports every outcome as a Message.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "desktop/analysis/dorv_runner_process.hpp"
#include "desktop/analysis/in_process_runner.hpp"
#include "desktop/analysis/run_choices.hpp"
#include "desktop/analysis/run_events_reader.hpp"
#include "desktop/lib/message.hpp"
#include "desktop/lib/shell_enums.hpp"

namespace dorv::desktop {

class AnalysisRunner : public QObject {
  Q_OBJECT

 public:
  explicit AnalysisRunner(QObject* parent = nullptr, int io_timeout_ms = DorvRunnerProcess::default_io_timeout_ms);

  AnalysisState analysis_state() const { return state_; }
  void set_analysis_state(AnalysisState state);

  // State running, then a new analysis process on `root` with `choices`;
  // its progress arrives on runEvent. Kept logs go to `project`'s own log
  // folder (where the status reads them), others to a folder of this runner's.
  void analyze(const QString& root, const RunChoices& choices = {}, const QString& project = {});
  // The in-process run on `root` with `choices` (recorded as the process
  // would record it); the state stays running until it ends.
  void analyze_native(const QString& root, const RunChoices& choices = {});
  // State cancelling; the running analysis is asked to stop.
  void cancel_analysis();

  // The process of the current or last analysis, if any.
  DorvRunnerProcess* process() const { return process_; }

  // The runner callbacks: one message each, then runner_finished.
  void runner_success();
  void runner_output(const QString& text);
  void runner_error(const QString& text);
  void runner_terminated();
  void runner_finished();

 signals:
  void message(const dorv::desktop::Message& message);
  void analysisStateChanged(dorv::desktop::AnalysisState state);
  // After every outcome, state ready: the view reloads its tree.
  void runnerFinished();
  // One line of the running analysis's events stream.
  void runEvent(const dorv::analysis::RunEvent& event);

 private:
  void fall_back(const QString& root, const RunChoices& choices, const QString& text);

  int io_timeout_;
  RunEventsReader reader_;
  // The events file and the logs not kept, for this runner's life.
  std::unique_ptr<QTemporaryDir> work_;
  int runs_ = 0;
  QPointer<DorvRunnerProcess> process_;
  InProcessRunner native_;
  AnalysisState state_ = AnalysisState::ready;
};

}  // namespace dorv::desktop
