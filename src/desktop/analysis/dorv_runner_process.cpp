/*
 * Turns the output and the end of the shell process into separate reports. on_ready_read gathers
 * bytes per channel and queues the channel in reads_. When quiet_ runs out, on_quiet reports the
 * first channel in the queue; on_finished reports what is left and then the outcome. These steps
 * share done_status_, which tells whether the outcome is still open, held back by an error-output
 * read, or already decided. The timer and the end of the process can come in either order, so both
 * paths check that status first.
 */
#include "desktop/analysis/dorv_runner_process.hpp"

#include <algorithm>

#include "desktop/analysis/analysis_command.hpp"
#include "desktop/analysis/analysis_log.hpp"
#include "desktop/analysis/process_tree.hpp"
#include "desktop/lib/desktop_settings.hpp"
#include "desktop/lib/error_report.hpp"

namespace dorv::desktop {

namespace {
// Bytes that are not UTF-8 become replacement characters, never lost.
QString decode(const QByteArray& bytes) { return QString::fromUtf8(bytes); }
}  // namespace

DorvRunnerProcess::DorvRunnerProcess(int io_timeout_ms, QObject* parent)
    : QProcess(parent), io_timeout_(io_timeout_ms), platform_(host_platform()) {
  setReadChannel(StandardError);
  quiet_.setSingleShot(true);
  connect(&quiet_, &QTimer::timeout, this, &DorvRunnerProcess::on_quiet);
  connect(this, &QProcess::finished, this,
          [this](int code, ExitStatus status) { on_finished(std::pair(code, status)); });
  connect(this, &QProcess::errorOccurred, this, &DorvRunnerProcess::on_error);
  connect(this, &QProcess::readyReadStandardOutput, this, [this] { on_ready_read(StandardOutput); });
  connect(this, &QProcess::readyReadStandardError, this, [this] { on_ready_read(StandardError); });
}

QString DorvRunnerProcess::get_analysis_program() const {
  return analysis_program(platform_, DesktopSettings::load().terminal);
}

QStringList DorvRunnerProcess::get_analysis_args(const QString& root, const QStringList& options) const {
  const DesktopSettings settings = DesktopSettings::load();
  const QString python = settings.python;
  qCDebug(analysisLog).noquote() << (python.isEmpty() ? QStringLiteral("Attempting local runner.")
                                                      : QStringLiteral("Attempting python executable from settings."));
  return analysis_args(platform_, root, python, settings.warm, options);
}

void DorvRunnerProcess::run(const QString& root, const QStringList& options) {
  const QString program = get_analysis_program();
  const QStringList args = get_analysis_args(root, options);
#if defined(Q_OS_WIN)
  // cmd.exe reads its command line itself: the text goes unchanged, and
  // quoting it whole keeps the quotes inside it (cmd strips the outer pair).
  setProgram(program);
  // On Windows analysis_args returns exactly two items, /c and the command, so front and back are
  // the whole list.
  setArguments({args.front()});
  setNativeArguments('"' + args.back() + '"');
  start();
#else
  start(program, args);
#endif
}

void DorvRunnerProcess::cancel() {
  // First, so that later error output is ignored and the end reports termination.
  done_status_ = DoneStatus::terminated;
  const std::optional<std::vector<qint64>> children = process_tree::children(processId());
  if (!children) {
    qCDebug(analysisLog) << "Process not found.";
    emit proc_error(QStringLiteral("An error occurred: No such process."));
    return;
  }
  // The shell's children: the run command, which winds up its own scripts.
  for (qint64 child : *children) process_tree::terminate(child);
}

void DorvRunnerProcess::on_ready_read(ProcessChannel channel) {
  setReadChannel(channel);
  const QByteArray bytes = channel == StandardOutput ? readAllStandardOutput() : readAllStandardError();
  // Checked after the read, so that error output arriving after a cancel is taken out of the
  // buffer and dropped.
  if (channel == StandardError && done_status_ == DoneStatus::terminated) return;
  gathered_[channel] += bytes;
  if (std::find(reads_.begin(), reads_.end(), channel) == reads_.end()) {
    // Pending makes on_finished hold its report until this read is judged. The status before it is
    // kept, so that output without a failure can put it back.
    if (channel == StandardError) {
      status_before_read_ = done_status_;
      done_status_ = DoneStatus::pending;
    }
    reads_.push_back(channel);
  }
  // Only the channel first in line restarts the timer. With 300 ms, output at 0 and 200 ms is
  // reported together at 500 ms, and a channel waiting behind it does not delay that.
  if (reads_.front() == channel) quiet_.start(io_timeout_);
}

void DorvRunnerProcess::on_quiet() {
  if (reads_.empty()) return;  // the end of the process reported it already
  const ProcessChannel channel = reads_.front();
  reads_.pop_front();
  // Emptied as it is taken, so the channel's next read starts from nothing and no bytes are
  // reported twice.
  const QByteArray bytes = std::exchange(gathered_[channel], {});
  // The next read in line gets its own quiet time from now on.
  if (!reads_.empty()) quiet_.start(io_timeout_);
  if (channel == StandardOutput) {
    report_output(bytes);
  } else {
    report_error_output(bytes);
  }
}

void DorvRunnerProcess::report_output(const QByteArray& bytes) {
  const QString text = decode(bytes).trimmed();
  if (!text.isEmpty()) emit proc_output(text);
}

void DorvRunnerProcess::report_error_output(const QByteArray& bytes) {
  if (done_status_ == DoneStatus::terminated) return;
  const std::optional<QString> error = reduce_error_output(without_shell_notices(decode(bytes)));
  if (!error) {
    // No failure in this output: the earlier status returns, so a script_error from a previous
    // read still stands and no success follows it.
    if (done_status_ == DoneStatus::pending) done_status_ = status_before_read_;
    // The process ended while this read was pending and on_finished returned early, so the end is
    // reported now.
    if (state() == NotRunning) on_finished(std::nullopt);
    return;
  }
  fail_script(*error);
}

void DorvRunnerProcess::fail_script(const QString& text) {
  done_status_ = DoneStatus::script_error;
  qCDebug(analysisLog).noquote() << text;
  emit script_error(text);
}

void DorvRunnerProcess::on_finished(std::optional<std::pair<int, ExitStatus>> exit) {
  if (done_status_ == DoneStatus::pending) return;  // the error-output read reports the end
  if (done_status_ == DoneStatus::terminated) {
    emit terminated();
    return;
  }
  // An outcome was already reported, for instance by fail_script; a second one must not follow.
  if (done_status_ != DoneStatus::not_done) return;

  // Output still gathered or unread is reported before the end.
  const auto drain = [this](ProcessChannel channel) {
    // Out of the queue as well, so a quiet_ timeout still to come does not report the channel
    // again.
    std::erase(reads_, channel);
    QByteArray bytes = std::exchange(gathered_[channel], {});
    bytes += channel == StandardOutput ? readAllStandardOutput() : readAllStandardError();
    return bytes;
  };
  report_output(drain(StandardOutput));
  // Judged before the exit status, since the shell can end normally after a failed analysis.
  const std::optional<QString> error = reduce_error_output(without_shell_notices(decode(drain(StandardError))));
  if (error) {
    fail_script(*error);
    return;
  }

  // Called after an error-output read there is no pair, so the process is asked. Only a normal end
  // or a crash counts here; the exit code is not looked at.
  const ExitStatus status = exit ? exit->second : exitStatus();
  switch (status) {
    case NormalExit:
      done_status_ = DoneStatus::success;
      emit success();
      return;
    case CrashExit:
      done_status_ = DoneStatus::error;
      emit proc_error(QStringLiteral("An error occurred."));
      return;
  }
  done_status_ = DoneStatus::error;
  emit proc_error(QStringLiteral("Unknown exit status %1.").arg(int(status)));
}

void DorvRunnerProcess::on_error(ProcessError error) {
  // A process that fails to start emits no finished signal, so this is its only report. After a
  // crash finished does follow, and the status set here makes on_finished return without a second
  // one.
  done_status_ = DoneStatus::error;
  qCDebug(analysisLog) << "Analysis process error" << error;
  emit proc_error(QStringLiteral("An error occurred."));
}

}  // namespace dorv::desktop
