#pragma once
// Follows the events file of a running analysis (`run --events PATH`): reads
// what was added every few milliseconds and hands on each complete line as a
// run event. A line that does not read as one is skipped.
#include <QByteArray>
#include <QFile>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>

#include "analysis/run_event.hpp"

namespace dorv::desktop {

class RunEventsReader : public QObject {
  Q_OBJECT

 public:
  static constexpr int default_poll_ms = 40;
  explicit RunEventsReader(QObject* parent = nullptr, int poll_ms = default_poll_ms);

  // Follows `path` from its start (the file may not exist yet).
  void follow(const QString& path);
  // Reads what is left, then stops.
  void finish();
  // Reads what was added since the last read.
  void poll();

 signals:
  void event(const dorv::analysis::RunEvent& event);

 private:
  QString path_;
  QFile file_;
  QByteArray partial_;
  QTimer timer_;
};

}  // namespace dorv::desktop

Q_DECLARE_METATYPE(dorv::analysis::RunEvent)
