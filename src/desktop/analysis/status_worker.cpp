#include "desktop/analysis/status_worker.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <mutex>
#include <utility>

#include "analysis/file_snapshot.hpp"
#include "analysis/run_logs.hpp"
#include "analysis/run_state.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "desktop/lib/background_pool.hpp"
#include "store/local.hpp"

namespace dorv::desktop {

namespace {

// The last run's list under ROOT/.dorv/logs, chosen as `dorv log` chooses it.
void read_last_runs(const QString& root, StatusSnapshot& snapshot) {
  const QString logs = QDir(root).filePath(QStringLiteral(".dorv/logs"));
  const auto folder = analysis::last_run_folder(core::path_from_utf8(logs.toStdString()));
  const auto path = folder ? analysis::run_list_in(*folder) : std::nullopt;
  if (!path) return;
  QFile list(QString::fromStdString(core::utf8_from_path(*path)));
  if (!list.open(QIODevice::ReadOnly)) return;
  const QJsonArray scripts =
      QJsonDocument::fromJson(list.readAll()).object().value(QStringLiteral("scripts")).toArray();
  for (const QJsonValue& value : scripts) {
    const QJsonObject script = value.toObject();
    const QString status = script.value(QStringLiteral("status")).toString();
    // Only scripts that ran tell how a Container's last run ended.
    if (status != QStringLiteral("succeeded") && status != QStringLiteral("failed")) continue;
    StatusSnapshot::Last& last = snapshot.last[QDir::cleanPath(script.value(QStringLiteral("container")).toString())];
    const bool failed = status == QStringLiteral("failed");
    if (failed || last.result.isEmpty()) last.result = status;
    const QDateTime end = QDateTime::fromString(script.value(QStringLiteral("end")).toString(), Qt::ISODateWithMs);
    if (!last.time.isValid() || end > last.time) last.time = end.toLocalTime();
    last.logs.append(ScriptLog{script.value(QStringLiteral("script")).toString(),
                               script.value(QStringLiteral("log")).toString(), failed});
  }
}

}  // namespace

StatusSnapshot compute_status(const QString& root) {
  StatusSnapshot snapshot;
  try {
    // The recorded state names Containers by absolute path: a relative root
    // would find every one never run.
    const std::string root_id = QDir(root).absolutePath().toStdString();
    // A file that cannot be read marks its Container, not every badge.
    auto db = std::make_shared<const store::LocalDB>(root_id, store::UnreadableFiles::report);
    const auto statuses = analysis::changed_status(db, root_id, analysis::RunState::load(analysis::project_root(*db)), std::nullopt);
    snapshot.containers.reserve(statuses.size());
    for (const auto& status : statuses) {
      StatusSnapshot::Entry entry;
      entry.id = QDir::cleanPath(QString::fromStdString(status.id));
      entry.has_scripts = !status.scripts.empty();
      if (status.reason) {
        entry.reason = QString::fromStdString(status.reason->kind);
        entry.reason_path = QString::fromStdString(status.reason->path);
      }
      snapshot.containers.push_back(std::move(entry));
    }
    read_last_runs(root, snapshot);
  } catch (const std::exception& error) {
    snapshot.error = QString::fromUtf8(error.what());
  }
  return snapshot;
}

struct StatusWorker::Shared {
  std::atomic<int> generation{0};
  std::atomic<int> running{0};
};

StatusWorker::StatusWorker(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
  qRegisterMetaType<StatusSnapshot>();
}

StatusWorker::~StatusWorker() {
  // A computation under way finds its worker gone and drops its result.
  ++shared_->generation;
}

bool StatusWorker::busy() const { return shared_->running > 0; }

void StatusWorker::refresh(const QString& root) {
  const int generation = ++shared_->generation;
  ++shared_->running;
  QPointer<StatusWorker> self(this);
  std::shared_ptr<Shared> shared = shared_;
  background_pool(Background::project).start([self, shared, generation, root] {
    StatusSnapshot snapshot = compute_status(root);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, shared, generation, snapshot = std::move(snapshot)] {
          --shared->running;
          if (self == nullptr) return;
          if (generation == shared->generation) emit self->ready(snapshot);
          if (shared->running == 0 && !self->waiting_.isEmpty()) self->refresh(std::exchange(self->waiting_, {}));
        },
        Qt::QueuedConnection);
  });
}

void StatusWorker::refresh_when_free(const QString& root) {
  if (busy()) {
    waiting_ = root;
    return;
  }
  refresh(root);
}

}  // namespace dorv::desktop
