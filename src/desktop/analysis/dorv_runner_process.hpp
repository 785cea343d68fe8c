#pragma once
// Runs a project's analysis in a shell process (`dorv run -r ROOT`, or the
// configured Python with the dorv_cli module) and turns what the process
// writes and how it ends into five signals.
#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <optional>

#include "desktop/lib/shell_enums.hpp"

namespace dorv::desktop {

enum class DoneStatus {
  pending = -1,  // an error-output read is under way
  not_done = 0,  // running, nothing decided
  success = 1,
  error = 2,         // the process could not run or crashed
  script_error = 3,  // the error output reported a failure
  terminated = 4,    // cancelled
};

class DorvRunnerProcess : public QProcess {
  Q_OBJECT

 public:
  static constexpr int default_io_timeout_ms = 300;

  // `io_timeout_ms`: how long a read waits for more output before it
  // reports what it gathered.
  explicit DorvRunnerProcess(int io_timeout_ms = default_io_timeout_ms, QObject* parent = nullptr);

  // Starts the analysis on the root Container `root` (its folder path),
  // with the run command's `options` (run_options) after the root.
  void run(const QString& root, const QStringList& options = {});
  // Stops a running analysis: its shell's children are asked to end.
  void cancel();

  DoneStatus done_status() const { return done_status_; }
  int io_timeout() const { return io_timeout_; }
  Platform platform() const { return platform_; }

  // From the preferences, read anew on every call.
  QString get_analysis_program() const;
  QStringList get_analysis_args(const QString& root, const QStringList& options = {}) const;

 signals:
  void success();
  void proc_output(const QString& text);
  void proc_error(const QString& text);
  void script_error(const QString& text);
  void terminated();

 private:
  void on_ready_read(ProcessChannel channel);
  void on_quiet();
  void report_output(const QByteArray& bytes);
  void report_error_output(const QByteArray& bytes);
  // Without exit code and status when called after an error-output read.
  void on_finished(std::optional<std::pair<int, ExitStatus>> exit);
  void on_error(ProcessError error);
  void fail_script(const QString& text);

  int io_timeout_;
  Platform platform_;
  DoneStatus done_status_ = DoneStatus::not_done;
  DoneStatus status_before_read_ = DoneStatus::not_done;

  // Reads are reported one after the other in the order they began; the
  // first in line is reported once nothing more arrived on its channel
  // for io_timeout, without ever blocking the event loop.
  std::deque<ProcessChannel> reads_;
  QByteArray gathered_[2];
  QTimer quiet_;
};

}  // namespace dorv::desktop
