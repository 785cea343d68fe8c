#pragma once
// What the desktop knows of each Container's analysis, by Container id,
// apart from any widget: whether `run --changed` would run it and why, how
// its last run ended, its scripts' last logs, and its progress in the run
// going on now. Nodes read it when drawn and listen to `changed`.
#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <vector>

#include "analysis/run_event.hpp"

namespace dorv::desktop {

enum class RunProgress { none, waiting, running, done, failed, skipped };

struct ScriptLog {
  QString script;
  QString log;  // empty when no log was kept
  bool failed = false;
};

struct ContainerRunStatus {
  // Set when `run --changed` would run it: the reason and the path concerned.
  std::optional<QString> reason;
  QString reason_path;
  bool has_scripts = false;
  // How its last run ended ("succeeded" / "failed"; empty: not known) and when.
  QString last_result;
  QDateTime last_time;
  QList<ScriptLog> last_logs;
  // The run going on now.
  RunProgress progress = RunProgress::none;
  int running = 0;
  QElapsedTimer running_since;
};

// What the status worker found, ready to be laid over the store.
struct StatusSnapshot {
  struct Entry {
    QString id;
    std::optional<QString> reason;
    QString reason_path;
    bool has_scripts = false;
  };
  std::vector<Entry> containers;
  // From the latest kept logs: by Container id.
  struct Last {
    QString result;
    QDateTime time;
    QList<ScriptLog> logs;
  };
  QHash<QString, Last> last;
  QString error;  // why the status could not be read, if so
};

class RunStatus : public QObject {
  Q_OBJECT

 public:
  explicit RunStatus(QObject* parent = nullptr);
  ~RunStatus() override;

  // Null for a Container the store knows nothing of.
  const ContainerRunStatus* get(const QString& id) const;
  bool known() const { return known_; }
  // Only out-of-date Containers (and their ancestors, out of date too) are shown.
  bool only_out_of_date() const { return only_out_of_date_; }
  void set_only_out_of_date(bool only);

  // A fresh status from the worker; progress of a run going on is kept.
  void apply(const StatusSnapshot& snapshot);
  // One line of the events stream.
  void apply_event(const analysis::RunEvent& event);
  // Progress is forgotten (a new run starts, or the last one ended).
  void clear_progress();
  // The run is over, whether or not its stream said so (a stopped or killed
  // run): what still waits or runs goes back to its status; what was done,
  // failed or skipped in it stays until the next run.
  void end_progress();

 signals:
  void changed(const QString& id);
  // Many Containers changed at once.
  void reset();
  void filterChanged(bool only_out_of_date);
  // A script failed in the run going on.
  void scriptFailed(const QString& container, const QString& script, const QJsonValue& exit_status, const QString& log);
  // Once a second while a script runs, for elapsed times.
  void tick();

 private:
  ContainerRunStatus& entry(const QString& id);
  void update_ticker();

  QHash<QString, ContainerRunStatus> containers_;
  bool known_ = false;
  bool only_out_of_date_ = false;
  QTimer ticker_;
};

// The badge's text and tooltip for a Container's status.
QString status_symbol(const ContainerRunStatus& status);
QString status_tooltip(const ContainerRunStatus& status);
// "running 0:03", "waiting", "done", "failed", "skipped"; empty for none.
QString progress_text(const ContainerRunStatus& status);
// What the status looks like: "waiting", "running", "failed", "skipped",
// "out-of-date" or "up-to-date"; badges and the overview colour it alike.
QString status_look(const ContainerRunStatus& status);
QColor status_colour(const QString& look);
// Shown while only out-of-date Containers are: out of date, in the run going
// on, or failed at its last run.
bool wanted_when_out_of_date_only(const ContainerRunStatus& status);

}  // namespace dorv::desktop
