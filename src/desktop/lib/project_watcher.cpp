/*
 * Watches the files and folders of a Container tree and reports which Containers changed once the
 * activity has settled. list() copies the tree, list_paths() maps each path to its owning
 * Container, and apply() compares that map with what is registered, then queues the difference for
 * register_batch(). Changes collect in changed_ until the settle timer emits them together.
 * Generation numbers keep a listing started before the latest whole-project one from being
 * applied.
 */
#include "desktop/lib/project_watcher.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QThreadPool>
#include <algorithm>
#include <utility>

#include "controller/parser/container.hpp"
#include "format/names.hpp"

namespace dorv::desktop {

namespace {

// What the worker needs of one Container, copied so that it never touches
// the parsed tree the window goes on using.
struct Folder {
  QString id;
  // When set, the asset lists stay empty and the children are not visited.
  bool failed = false;
  QStringList assets;
  QStringList unreadable;
};

// Parents before their children.
void collect(const controller::Container& node, std::vector<Folder>& out) {
  // The order matters to list_paths(), where a child's entry has to replace the one its parent
  // made.
  Folder folder;
  folder.id = QString::fromStdString(node.id());
  folder.failed = node.read_failure().has_value();
  if (!folder.failed) {
    for (const auto& asset : node.assets) folder.assets << QString::fromStdString(asset->id());
    for (const auto& failure : node.unreadable_assets) folder.unreadable << QString::fromStdString(failure.file);
  }
  out.push_back(std::move(folder));
  if (out.back().failed) return;
  for (const auto& child : node.children) collect(*child, out);
}

// Uses only its arguments and the disk, so it can run on a pool thread. For /p with the child
// /p/a, the first turn gives /p/a to /p and the child's own turn then takes it over.
QHash<QString, QString> list_paths(const std::vector<Folder>& folders) {
  QHash<QString, QString> owner;
  const QString container_file = QString::fromLatin1(format::container_file_name);
  const QString scripts_file = QString::fromLatin1(format::scripts_file_name);
  const QString asset_file = QString::fromLatin1(format::asset_file_name);
  auto add_existing = [&owner](const QString& path, const QString& id) {
    if (QFileInfo::exists(path)) owner.insert(path, id);
  };
  for (const Folder& folder : folders) {
    // A Container's own folder is its own, though its parent lists it too.
    owner.insert(folder.id, folder.id);
    const QDir dir(folder.id);
    add_existing(dir.filePath(container_file), folder.id);
    add_existing(dir.filePath(scripts_file), folder.id);
    if (folder.failed) continue;  // its folder and files show a repair
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
      const QString path = dir.filePath(entry);
      if (!owner.contains(path)) owner.insert(path, folder.id);
    }
    for (const QString& asset : folder.assets) add_existing(QDir(asset).filePath(asset_file), folder.id);
    for (const QString& file : folder.unreadable) add_existing(file, folder.id);
  }
  return owner;
}

// Compares whole path parts: /p/a/b is within /p/a, but /p/ab is not, as its next character is no
// slash.
bool within(const QString& id, const QString& top) {
  return id == top || (id.startsWith(top) && id.size() > top.size() && id[top.size()] == QLatin1Char('/'));
}

}  // namespace

struct ProjectWatcher::Listed {
  // Compared with whole_generation_ when the listing is applied.
  int generation = 0;
  // Empty for the whole project.
  QString subtree;
  QHash<QString, QString> owner;
};

ProjectWatcher::ProjectWatcher(QObject* parent, int settle_ms) : QObject(parent) {
  settle_.setSingleShot(true);
  settle_.setInterval(settle_ms);
  // An interval of zero fires on each pass of the event loop, so other events are handled between
  // batches.
  batches_.setInterval(0);
  connect(&batches_, &QTimer::timeout, this, &ProjectWatcher::register_batch);
  connect(&settle_, &QTimer::timeout, this, [this] {
    // A file replaced by a rename is no longer watched: watched again here.
    QSet<QString> live;
    // The watchers' own lists show what is still watched; shard_of_ only shows what was once
    // registered.
    for (const auto& shard : shards_) {
      for (const QString& path : shard->files()) live.insert(path);
      for (const QString& path : shard->directories()) live.insert(path);
    }
    QStringList lost;
    for (auto it = shard_of_.cbegin(); it != shard_of_.cend(); ++it) {
      if (!live.contains(it.key())) lost << it.key();
    }
    for (const QString& path : lost) {
      // Taking the path out frees its place in the shard, and add_paths() may then put it in
      // another one.
      --shard_counts_[static_cast<std::size_t>(shard_of_.take(path))];
      if (QFileInfo::exists(path)) queue_ << path;
    }
    if (!queue_.isEmpty()) batches_.start();
    const QStringList containers(changed_.begin(), changed_.end());
    // Emptied before the signal, so that changes noted by a connected slot belong to the next
    // round.
    changed_.clear();
    emit changed(containers);
  });
}

ProjectWatcher::~ProjectWatcher() = default;

QSet<QString> ProjectWatcher::watched() const {
  QSet<QString> paths;
  for (auto it = shard_of_.cbegin(); it != shard_of_.cend(); ++it) paths.insert(it.key());
  return paths;
}

QFileSystemWatcher* ProjectWatcher::new_shard() {
  // Both vectors grow together, since a shard's index also finds its count.
  shards_.push_back(std::make_unique<QFileSystemWatcher>());
  shard_counts_.push_back(0);
  QFileSystemWatcher* shard = shards_.back().get();
  connect(shard, &QFileSystemWatcher::directoryChanged, this, &ProjectWatcher::on_change);
  connect(shard, &QFileSystemWatcher::fileChanged, this, &ProjectWatcher::on_change);
  return shard;
}

// Fills the first shard with room before opening another. With 3 places left and 5 paths to add, 3
// go there and 2 to the next. Paths left over when max_shards is reached are not registered.
void ProjectWatcher::add_paths(const QStringList& paths) {
  qsizetype next = 0;
  while (next < paths.size() && !full_) {
    std::size_t index = shards_.size();
    for (std::size_t i = 0; i < shards_.size(); ++i) {
      if (shard_counts_[i] < shard_size) {
        index = i;
        break;
      }
    }
    if (index == shards_.size()) {
      if (static_cast<int>(shards_.size()) >= max_shards) return;
      new_shard();
    }
    const qsizetype count = std::min<qsizetype>(shard_size - shard_counts_[index], paths.size() - next);
    const QStringList chunk = paths.mid(next, count);
    next += count;
    // Paths the system refuses (a watch limit reached) stay unwatched:
    // Refresh still re-reads them.
    const QStringList refused = shards_[index]->addPaths(chunk);
    const QSet<QString> refused_set(refused.begin(), refused.end());
    for (const QString& path : chunk) {
      if (refused_set.contains(path)) continue;
      shard_of_.insert(path, static_cast<int>(index));
      ++shard_counts_[index];
    }
    // A chunk refused as a whole is taken as the system's limit: nothing more is tried until the
    // whole project is listed again.
    if (!refused.isEmpty() && refused.size() == chunk.size()) full_ = true;
  }
}

// Groups the paths by shard, so each watcher gets a single call; paths that are not registered are
// ignored.
void ProjectWatcher::remove_paths(const QStringList& paths) {
  std::vector<QStringList> by_shard(shards_.size());
  for (const QString& path : paths) {
    auto found = shard_of_.constFind(path);
    if (found == shard_of_.cend()) continue;
    by_shard[static_cast<std::size_t>(found.value())] << path;
    shard_of_.erase(found);
  }
  for (std::size_t i = 0; i < by_shard.size(); ++i) {
    if (by_shard[i].isEmpty()) continue;
    shards_[i]->removePaths(by_shard[i]);
    shard_counts_[i] -= static_cast<int>(by_shard[i].size());
  }
}

// Reports the Containers as if their files had changed, restarting the settle delay.
void ProjectWatcher::defer(const QStringList& containers) {
  for (const QString& id : containers) changed_.insert(id);
  settle_.start();
}

void ProjectWatcher::watch(const controller::Container* root) {
  if (root == nullptr) {
    // Outdates the listings still under way, so a late one cannot bring the old project's paths
    // back.
    ++generation_;
    whole_generation_ = generation_;
    full_ = false;
    root_id_.clear();
    apply(Listed{generation_, QString(), {}});
    return;
  }
  root_id_ = QString::fromStdString(root->id());
  list(*root, QString());
}

void ProjectWatcher::watch_subtree(const controller::Container& container) {
  list(container, QString::fromStdString(container.id()));
}

void ProjectWatcher::list(const controller::Container& top, const QString& subtree) {
  const int generation = ++generation_;
  if (subtree.isEmpty()) {
    whole_generation_ = generation;
    full_ = false;
  }
  ++pending_lists_;
  auto folders = std::make_shared<std::vector<Folder>>();
  // Copied before any thread starts, as the caller's tree may change afterwards.
  collect(top, *folders);
  // A small tree is listed and registered before the call returns.
  if (static_cast<int>(folders->size()) <= at_once_) {
    --pending_lists_;
    apply(Listed{generation, subtree, list_paths(*folders)}, true);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  QThreadPool::globalInstance()->start([this, alive, folders, generation, subtree] {
    auto listed = std::make_shared<Listed>(Listed{generation, subtree, list_paths(*folders)});
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive, listed] {
          if (alive.expired()) return;
          --pending_lists_;
          apply(*listed);
        },
        Qt::QueuedConnection);
  });
}

void ProjectWatcher::apply(const Listed& listed, bool at_once) {
  // If subtree listing 4 arrives after whole listing 5 was started, 4 < 5 and it is skipped.
  if (listed.generation >= whole_generation_) {
    QHash<QString, QString> owner;
    if (listed.subtree.isEmpty()) {
      owner = listed.owner;
    } else {
      for (auto it = owner_.cbegin(); it != owner_.cend(); ++it) {
        // Drops the old entries of the subtree by their owner, so paths deleted on disk disappear
        // and the rest of the project is kept.
        if (!within(it.value(), listed.subtree)) owner.insert(it.key(), it.value());
      }
      for (auto it = listed.owner.cbegin(); it != listed.owner.cend(); ++it) owner.insert(it.key(), it.value());
    }
    QStringList gone;
    for (auto it = shard_of_.cbegin(); it != shard_of_.cend(); ++it) {
      if (!owner.contains(it.key())) gone << it.key();
    }
    // Done before anything is added, so the freed places can be used again.
    remove_paths(gone);
    owner_ = std::move(owner);
    queue_.clear();
    for (auto it = owner_.cbegin(); it != owner_.cend(); ++it) {
      if (!shard_of_.contains(it.key())) queue_ << it.key();
    }
  }
  // Runs at least once, even for a skipped listing or an empty queue, because register_batch() is
  // what emits watching().
  do {
    register_batch();
  } while (at_once && !queue_.isEmpty());
  if (!queue_.isEmpty()) batches_.start();
}

void ProjectWatcher::register_batch() {
  const qsizetype count = std::min<qsizetype>(batch_size, queue_.size());
  const QStringList batch = queue_.mid(0, count);
  // Removed whether or not the paths get registered, so the queue always drains.
  queue_.remove(0, count);
  if (!batch.isEmpty()) add_paths(batch);
  if (!queue_.isEmpty()) return;
  batches_.stop();
  // Held back while another listing is on its way, as its paths are still to come.
  if (pending_lists_ == 0) emit watching();
}

void ProjectWatcher::on_change(const QString& path) {
  auto found = owner_.constFind(path);
  // A path without an owner is reported as a change of the project root. Each further change
  // restarts the delay.
  changed_.insert(found != owner_.cend() ? found.value() : root_id_);
  settle_.start();
}

}  // namespace dorv::desktop
