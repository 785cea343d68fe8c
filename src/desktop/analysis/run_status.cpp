/*
 * Keeps one status per Container and merges two sources into it: snapshots through apply() and the
 * live events of a run through apply_event(). Both find their entry by the cleaned path, so
 * different spellings of a folder meet in one entry. Changes go out as changed() for one Container
 * or reset() for many, while a one-second ticker runs as long as a script does. The free functions
 * at the end derive text, symbol, look and colour from a status without changing it.
 */
#include "desktop/analysis/run_status.hpp"

#include <QDir>
#include <QLocale>

namespace dorv::desktop {

namespace {

// The run's ids and the tree's ids, compared as the same folder.
QString key_of(const QString& id) { return QDir::cleanPath(id); }

// Part seconds are dropped: 65000 ms gives "1:05" and 3725000 ms gives "1:02:05".
QString elapsed(qint64 milliseconds) {
  const qint64 seconds = milliseconds / 1000;
  if (seconds >= 3600) {
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
  }
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

RunStatus::RunStatus(QObject* parent) : QObject(parent) {
  ticker_.setInterval(1000);
  connect(&ticker_, &QTimer::timeout, this, &RunStatus::tick);
}

RunStatus::~RunStatus() = default;

// Looks up without adding, unlike entry(). The pointer leads into the hash, so do not keep it
// across calls that may add entries.
const ContainerRunStatus* RunStatus::get(const QString& id) const {
  const auto it = containers_.constFind(key_of(id));
  return it == containers_.cend() ? nullptr : &*it;
}

ContainerRunStatus& RunStatus::entry(const QString& id) { return containers_[key_of(id)]; }

void RunStatus::set_only_out_of_date(bool only) {
  if (only == only_out_of_date_) return;
  only_out_of_date_ = only;
  emit filterChanged(only);
}

// Lays the snapshot over the store: a Container it does not name keeps its entry, and progress is
// not touched. The reason is always overwritten, but a last result only when it is not older than
// the one held.
void RunStatus::apply(const StatusSnapshot& snapshot) {
  known_ = snapshot.error.isEmpty();
  for (const auto& found : snapshot.containers) {
    ContainerRunStatus& status = entry(found.id);
    status.reason = found.reason;
    status.reason_path = found.reason_path;
    status.has_scripts = found.has_scripts;
  }
  for (auto it = snapshot.last.cbegin(); it != snapshot.last.cend(); ++it) {
    ContainerRunStatus& status = entry(it.key());
    // What this window saw of a later run wins over older logs.
    if (status.last_time.isValid() && status.last_time > it->time) continue;
    status.last_result = it->result;
    status.last_time = it->time;
    status.last_logs = it->logs;
  }
  emit reset();
}

// Unlike end_progress(), this also drops done, failed and skipped.
void RunStatus::clear_progress() {
  for (auto& status : containers_) {
    status.progress = RunProgress::none;
    status.running = 0;
  }
  update_ticker();
  emit reset();
}

void RunStatus::end_progress() {
  // Still waiting or running: left behind by a failure elsewhere or a stop.
  bool ended = false;
  for (auto& status : containers_) {
    if (status.progress == RunProgress::waiting || status.progress == RunProgress::running) {
      status.progress = RunProgress::none;
      ended = true;
    }
    // A failed Container can still have other scripts counted as running, so the count is checked
    // apart from the progress.
    ended = ended || status.running != 0;
    status.running = 0;
  }
  update_ticker();
  if (ended) emit reset();
}

// Moves Containers through the run. RunStarted and RunEnded concern the whole store and return
// early; the other events touch one entry and end in changed(). Once a Container has failed, no
// later script event of the run takes it out of that state.
void RunStatus::apply_event(const analysis::RunEvent& event) {
  if (const auto* started = std::get_if<analysis::RunStarted>(&event.body)) {
    for (auto& status : containers_) {
      status.progress = RunProgress::none;
      status.running = 0;
    }
    // All entries were cleared first, so a Container outside this run shows no progress from the
    // one before.
    for (const std::string& id : started->containers) entry(QString::fromStdString(id)).progress = RunProgress::waiting;
    emit reset();
    return;
  }
  if (std::holds_alternative<analysis::RunEnded>(event.body)) {
    end_progress();
    return;
  }
  const QString id = QString::fromStdString(event.container());
  if (id.isEmpty()) return;
  ContainerRunStatus& status = entry(id);
  if (std::holds_alternative<analysis::ScriptStarted>(event.body)) {
    // Done is excluded too: when scripts run one after the other, the Container is done between
    // them, and the second start must not clear the first one's log.
    if (status.progress != RunProgress::running && status.progress != RunProgress::failed &&
        status.progress != RunProgress::done) {
      // Its first script of this run: the logs listed are this run's from now on.
      status.last_logs.clear();
    }
    // The clock starts when the count leaves zero, so scripts that overlap share the start of the
    // earliest.
    if (status.running++ == 0) status.running_since.start();
    if (status.progress != RunProgress::failed) status.progress = RunProgress::running;
  } else if (const auto* ended = std::get_if<analysis::ScriptEnded>(&event.body)) {
    // An end whose start was not counted must not take the count below zero.
    if (status.running > 0) --status.running;
    const QString script = QString::fromStdString(ended->script);
    const QString log = QString::fromStdString(ended->log);
    status.last_logs.append(ScriptLog{script, log, ended->failed});
    // This time is what lets apply() turn away older logs.
    status.last_time = QDateTime::currentDateTime();
    if (ended->failed) {
      status.progress = RunProgress::failed;
      status.last_result = QStringLiteral("failed");
    } else if (status.progress != RunProgress::failed) {
      // With two scripts running, the first to succeed leaves the count at 1 and the Container
      // running; the second brings it to 0 and done.
      status.progress = status.running > 0 ? RunProgress::running : RunProgress::done;
      status.last_result = QStringLiteral("succeeded");
      // Its scripts have just run: the reason read before the run is answered,
      // and the node must not look out of date until the next status read.
      if (status.progress == RunProgress::done) {
        status.reason.reset();
        status.reason_path.clear();
      }
    }
    if (ended->failed) {
      // The exit status is a null JSON value when the event has none. The entry is already updated
      // when listeners hear of the failure.
      emit scriptFailed(key_of(id), script, ended->exit_status ? QJsonValue(*ended->exit_status) : QJsonValue(), log);
    }
  } else if (std::holds_alternative<analysis::ScriptSkipped>(event.body)) {
    if (status.progress != RunProgress::failed) status.progress = RunProgress::skipped;
  }
  update_ticker();
  emit changed(key_of(id));
}

void RunStatus::update_ticker() {
  bool running = false;
  for (const auto& status : containers_) running = running || status.running > 0;
  // Starting an active timer would restart its interval, and frequent events could then hold back
  // the tick.
  if (running && !ticker_.isActive()) ticker_.start();
  if (!running) ticker_.stop();
}

QString progress_text(const ContainerRunStatus& status) {
  switch (status.progress) {
    case RunProgress::waiting: return QStringLiteral("waiting");
    case RunProgress::running:
      return QStringLiteral("running ") + elapsed(status.running_since.isValid() ? status.running_since.elapsed() : 0);
    case RunProgress::done: return QStringLiteral("done");
    case RunProgress::failed: return QStringLiteral("failed");
    case RunProgress::skipped: return QStringLiteral("skipped");
    case RunProgress::none: break;
  }
  return {};
}

QString status_symbol(const ContainerRunStatus& status) {
  if (status.progress == RunProgress::waiting) return QStringLiteral("\u2026");
  // mid(8) cuts off "running " with its space, so "running 0:03" leaves "0:03"; a change to that
  // text in progress_text() must be followed here.
  if (status.progress == RunProgress::running) return QStringLiteral("\u25B6 ") + progress_text(status).mid(8);
  // An earlier failure outranks skipped and out of date, so a skipped Container whose last run
  // failed still shows the cross.
  if (status.progress == RunProgress::failed || status.last_result == QStringLiteral("failed")) {
    return QStringLiteral("\u2716");
  }
  if (status.progress == RunProgress::skipped) return QStringLiteral("\u2013");
  return status.reason ? QStringLiteral("\u25CF") : QStringLiteral("\u2714");
}

QString status_tooltip(const ContainerRunStatus& status) {
  QStringList lines;
  const QString progress = progress_text(status);
  if (!progress.isEmpty()) lines << QStringLiteral("This run: ") + progress;
  if (status.reason) {
    QString line = QStringLiteral("Out of date: ") + *status.reason;
    if (!status.reason_path.isEmpty()) line += QStringLiteral(": ") + status.reason_path;
    lines << line;
  } else {
    lines << QStringLiteral("Up to date");
  }
  if (!status.last_result.isEmpty()) {
    lines << QStringLiteral("Last run: ") + status.last_result + QStringLiteral(", ") +
                 QLocale().toString(status.last_time, QLocale::ShortFormat);
  }
  return lines.join('\n');
}

// Its cases come in the same order as in status_symbol(); keep the two in step, or symbol and
// colour will disagree. Done has no look of its own and falls through to the reason.
QString status_look(const ContainerRunStatus& status) {
  // The run going on first, then a failure, then what the next run would do.
  if (status.progress == RunProgress::waiting) return QStringLiteral("waiting");
  if (status.progress == RunProgress::running) return QStringLiteral("running");
  if (status.progress == RunProgress::failed || status.last_result == QStringLiteral("failed")) {
    return QStringLiteral("failed");
  }
  if (status.progress == RunProgress::skipped) return QStringLiteral("skipped");
  return status.reason ? QStringLiteral("out-of-date") : QStringLiteral("up-to-date");
}

QColor status_colour(const QString& look) {
  if (look == QStringLiteral("failed")) return QColor(0xc6, 0x28, 0x28);
  if (look == QStringLiteral("out-of-date")) return QColor(0xef, 0x6c, 0x00);
  if (look == QStringLiteral("running")) return QColor(0x15, 0x65, 0xc0);
  if (look == QStringLiteral("waiting") || look == QStringLiteral("skipped")) return QColor(0x75, 0x75, 0x75);
  // Reached by "up-to-date" and by any look not named above.
  return QColor(0x2e, 0x7d, 0x32);
}

bool wanted_when_out_of_date_only(const ContainerRunStatus& status) {
  // A last failure counts even without a reason. A Container that finishes well loses its reason
  // and its failed result, and so drops out of the filter.
  return status.reason.has_value() || status.progress == RunProgress::waiting ||
         status.progress == RunProgress::running || status.last_result == QStringLiteral("failed");
}

}  // namespace dorv::desktop
