/*
 * Turns a growing file of JSON lines into event signals. follow() sets the path and starts the
 * timer; each poll() appends the new bytes to partial_ and emits what its complete lines hold.
 * finish() polls once more before it stops the timer, so lines written since the last tick still
 * arrive.
 */
#include "desktop/analysis/run_events_reader.hpp"

#include <exception>
#include <optional>
#include <string>

#include "core/json.hpp"

namespace dorv::desktop {

RunEventsReader::RunEventsReader(QObject* parent, int poll_ms) : QObject(parent) {
  timer_.setInterval(poll_ms);
  connect(&timer_, &QTimer::timeout, this, &RunEventsReader::poll);
}

void RunEventsReader::follow(const QString& path) {
  file_.close();
  // A tail left from an earlier file would otherwise be joined to this one's first line.
  partial_.clear();
  path_ = path;
  timer_.start();
}

void RunEventsReader::finish() {
  poll();
  timer_.stop();
  file_.close();
}

void RunEventsReader::poll() {
  if (path_.isEmpty()) return;
  if (!file_.isOpen()) {
    file_.setFileName(path_);
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return;  // not made yet
  }
  // The file only grows; a sequential read picks up where the last one ended.
  const QByteArray added = file_.readAll();
  if (added.isEmpty()) return;
  partial_ += added;
  qsizetype start = 0;
  for (qsizetype end = partial_.indexOf('\n'); end >= 0; end = partial_.indexOf('\n', start)) {
    const QByteArray line = partial_.mid(start, end - start);
    // Moved on before parsing, so a line that throws is passed over once and not met again.
    start = end + 1;
    std::optional<analysis::RunEvent> read;
    try {
      read = analysis::RunEvent::from_json(core::parse_json(line.toStdString(), path_.toStdString()));
    } catch (const std::exception&) {
      continue;
    }
    if (read) emit event(*read);
  }
  // Only complete lines are cut off: after "A\nB" the "B" stays until its newline comes.
  partial_.remove(0, start);
}

}  // namespace dorv::desktop
