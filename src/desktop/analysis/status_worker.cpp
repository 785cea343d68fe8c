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
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>

#include "analysis/file_snapshot.hpp"
#include "analysis/run_logs.hpp"
#include "analysis/run_state.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "desktop/lib/background_pool.hpp"
#include "format/edit_lock.hpp"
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

// The size and time of the state file: it changes with every recording run.
std::string state_file_stamp(const std::string& project_root) {
  std::error_code error;
  const auto path = analysis::RunState::file(project_root);
  const auto size = std::filesystem::file_size(path, error);
  if (error) return {};
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return {};
  return std::to_string(size) + ":" + std::to_string(time.time_since_epoch().count());
}

StatusSnapshot compute_status(const QString& root) {
  StatusCache cache;
  return compute_status(root, cache);
}

StatusSnapshot compute_status(const QString& root, StatusCache& cache) {
  StatusSnapshot snapshot;
  try {
    // The recorded state names Containers by absolute path: a relative root
    // would find every one never run.
    const std::string root_id = QDir(root).absolutePath().toStdString();
    if (cache.root != root_id) cache = StatusCache{root_id, nullptr, nullptr, {}, cache.loads};
    // The state and the files are read while the project loads, as `dorv status` reads them.
    auto inputs = std::async(std::launch::async, [root_id, state = cache.state, stamp = cache.state_stamp] {
      analysis::StatusInputs read;
      const std::string folder = core::normalize_lexically(root_id, core::host_os());
      read.project_root = core::utf8_from_path(format::project_root_of(core::path_from_utf8(folder)));
      read.relative = analysis::relative_to_root(read.project_root, folder);
      const std::string now = state_file_stamp(read.project_root);
      // The state read last time, while its file is as it was then.
      std::shared_ptr<const analysis::RunState> kept = state && !now.empty() && now == stamp ? state : nullptr;
      if (!kept) kept = std::make_shared<const analysis::RunState>(analysis::RunState::load(read.project_root));
      read.files = analysis::snapshot_all_folders(folder, read.relative);
      return std::tuple(std::move(read), std::move(kept), now);
    });
    // A file that cannot be read marks its Container, not every badge. The
    // project loaded last time serves while its object files are unchanged.
    if (!cache.db) {
      cache.db = std::make_shared<const store::LocalDB>(root_id, store::UnreadableFiles::report);
      ++cache.loads;
    }
    auto [read, state, stamp] = inputs.get();
    cache.state = state;
    cache.state_stamp = stamp;
    const std::string project = analysis::project_root(*cache.db);
    const bool same =
        read.project_root == project && read.relative == analysis::relative_to_root(project, cache.db->root());
    const auto statuses =
        same ? analysis::changed_status(cache.db, root_id, *state, std::nullopt, nullptr, &read.files)
             : analysis::changed_status(cache.db, root_id, analysis::RunState::load(project), std::nullopt);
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
    if (cache.db->containers().objects().size() > StatusCache::max_kept_containers) cache.db = nullptr;
  } catch (const std::exception& error) {
    // Nothing read half is kept for the next time.
    cache = StatusCache{{}, nullptr, nullptr, {}, cache.loads};
    snapshot.error = QString::fromUtf8(error.what());
  }
  return snapshot;
}

struct StatusWorker::Shared {
  std::atomic<int> generation{0};
  std::atomic<int> running{0};
  // What the last computation kept; taken by one computation at a time (a
  // second one at once loads on its own).
  std::mutex mutex;
  std::optional<StatusCache> cache;
  // Set when the project's object files changed since the cache was filled.
  std::atomic<bool> project_changed{false};
  std::atomic<int> loads{0};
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
  if (shared_->running++ == 0) emit busyChanged(true);
  QPointer<StatusWorker> self(this);
  std::shared_ptr<Shared> shared = shared_;
  background_pool(Background::project).start([self, shared, generation, root] {
    StatusCache cache;
    {
      const std::lock_guard lock(shared->mutex);
      if (shared->cache) cache = *std::exchange(shared->cache, std::nullopt);
    }
    if (shared->project_changed.exchange(false)) cache.db = nullptr;
    const int loads_before = cache.loads;
    StatusSnapshot snapshot = compute_status(root, cache);
    shared->loads += cache.loads - loads_before;
    {
      const std::lock_guard lock(shared->mutex);
      shared->cache = std::move(cache);
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, shared, generation, snapshot = std::move(snapshot)] {
          --shared->running;
          if (self == nullptr) return;
          if (generation == shared->generation) emit self->ready(snapshot);
          if (shared->running == 0 && self->waiting_.isEmpty()) emit self->busyChanged(false);
          if (shared->running == 0 && !self->waiting_.isEmpty()) self->refresh(std::exchange(self->waiting_, {}));
        },
        Qt::QueuedConnection);
  });
}

void StatusWorker::project_changed() { shared_->project_changed = true; }

int StatusWorker::loads() const { return shared_->loads; }

void StatusWorker::refresh_when_free(const QString& root) {
  if (busy()) {
    waiting_ = root;
    return;
  }
  refresh(root);
}

}  // namespace dorv::desktop
