#include "desktop/document/project_watcher.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QThreadPool>
#include <algorithm>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "analysis/file_snapshot.hpp"
#include "controller/parser/asset.hpp"
#include "controller/parser/container.hpp"
#include "core/paths.hpp"
#include "desktop/lib/background_pool.hpp"
#include "format/names.hpp"
#include "format/stored_paths.hpp"

namespace dorv::desktop {

namespace {

// What the listings need of one Container, made on the worker.
struct Folder {
  QString id;
  bool failed = false;
  QStringList assets;
  // The Assets' files as the loader resolves them (any may lie outside the folder).
  QStringList asset_files;
  QStringList unreadable;
};

// A Container as the tree holds it, copied on the window's thread so that the
// worker never touches the parsed tree the window goes on using; resolving
// and the QStrings (most of the cost) are the worker's.
struct Copied {
  std::string id;
  bool failed = false;
  std::vector<std::string> assets;
  // Each Asset's stored file, "" where it has none.
  std::vector<std::string> stored_files;
  std::vector<std::string> unreadable;
};

// Parents before their children.
void collect(const controller::Container& node, std::vector<Copied>& out) {
  Copied copied;
  copied.id = node.id();
  copied.failed = node.read_failure().has_value();
  if (!copied.failed) {
    copied.assets.reserve(node.assets.size());
    copied.stored_files.reserve(node.assets.size());
    for (const auto& asset : node.assets) {
      copied.assets.push_back(asset->id());
      copied.stored_files.push_back(asset->file.is_string() ? asset->file.get<std::string>() : std::string());
    }
    for (const auto& failure : node.unreadable_assets) copied.unreadable.push_back(failure.file);
  }
  out.push_back(std::move(copied));
  if (out.back().failed) return;
  for (const auto& child : node.children) collect(*child, out);
}

// `root` resolves files stored in root form.
std::vector<Folder> resolve(const std::vector<Copied>& copied, const std::string& root) {
  std::vector<Folder> folders;
  folders.reserve(copied.size());
  for (const Copied& node : copied) {
    Folder folder;
    folder.id = QString::fromStdString(node.id);
    folder.failed = node.failed;
    for (std::size_t i = 0; i < node.assets.size(); ++i) {
      folder.assets << QString::fromStdString(node.assets[i]);
      if (node.stored_files[i].empty()) continue;
      try {
        folder.asset_files << QString::fromStdString(
            format::resolve_stored_path(node.stored_files[i], node.assets[i], root, core::host_os()));
      } catch (const std::exception&) {
        // A path that resolves to nothing is the Asset's form's to report; nothing to watch.
      }
    }
    for (const std::string& file : node.unreadable) folder.unreadable << QString::fromStdString(file);
    folders.push_back(std::move(folder));
  }
  return folders;
}

// The copy, resolved once by whichever listing comes first.
struct Pending {
  std::vector<Copied> copied;
  std::string root;
  std::once_flag resolved;
  std::vector<Folder> folders;
  const std::vector<Folder>& get() {
    std::call_once(resolved, [this] { folders = resolve(copied, root); });
    return folders;
  }
};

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
    // Hidden folders (.dorv, where a run writes its state and logs) never
    // become resources: the loader skips their names.
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QString path = dir.filePath(entry);
      if (!owner.contains(path)) owner.insert(path, folder.id);
    }
    for (const QString& asset : folder.assets) add_existing(QDir(asset).filePath(asset_file), folder.id);
    for (const QString& file : folder.unreadable) add_existing(file, folder.id);
  }
  return owner;
}

// Each Container's data files, as its status counts them: every file below
// its folder but the resource files, in folders that are neither hidden, nor a
// Container (its own files are its own), nor a run's log folder; then its
// Assets' files wherever they lie. Linked folders are not followed, so no walk
// loops. At most `limit` in all.
QHash<QString, QString> list_data(const std::vector<Folder>& folders, int limit) {
  QHash<QString, QString> owner;
  const QString container_file = QString::fromLatin1(format::container_file_name);
  const QString scripts_file = QString::fromLatin1(format::scripts_file_name);
  const QString asset_file = QString::fromLatin1(format::asset_file_name);
  const QString run_list = QString::fromLatin1(analysis::run_list_name);
  const auto full = [&owner, limit] { return owner.size() >= limit; };
  for (const Folder& folder : folders) {
    if (full()) break;
    if (folder.failed) continue;
    QStringList pending{folder.id};
    while (!pending.isEmpty() && !full()) {
      const QDir dir(pending.takeLast());
      if (dir.path() != folder.id && QFileInfo::exists(dir.filePath(run_list))) continue;
      const auto entries =
          dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
      for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (entry.isDir()) {
          if (name.startsWith(QLatin1Char('.')) || entry.isSymLink()) continue;
          if (QFileInfo::exists(QDir(entry.filePath()).filePath(container_file))) continue;
          pending << entry.filePath();
        } else if (name != container_file && name != scripts_file && name != asset_file) {
          owner.insert(entry.filePath(), folder.id);
          if (full()) break;
        }
      }
    }
    for (const QString& file : folder.asset_files) {
      if (full()) break;
      if (!owner.contains(file) && QFileInfo(file).isFile()) owner.insert(file, folder.id);
    }
  }
  return owner;
}

bool within(const QString& id, const QString& top) {
  return id == top || (id.startsWith(top) && id.size() > top.size() && id[top.size()] == QLatin1Char('/'));
}

}  // namespace

struct ProjectWatcher::Listed {
  int generation = 0;
  // Empty for the whole project.
  QString subtree;
  QHash<QString, QString> owner;
  // Data files rather than what the tree stands on.
  bool data = false;
};

ProjectWatcher::ProjectWatcher(QObject* parent, int settle_ms) : QObject(parent) {
  settle_.setSingleShot(true);
  settle_.setInterval(settle_ms);
  batches_.setInterval(0);
  connect(&batches_, &QTimer::timeout, this, &ProjectWatcher::register_batch);
  connect(&settle_, &QTimer::timeout, this, [this] {
    rewatch_lost();
    const QStringList containers(changed_.begin(), changed_.end());
    changed_.clear();
    emit changed(containers);
  });
  // Started by the first change and not again until it fires: a file written
  // to without pause still turns its badge within one interval.
  data_settle_.setSingleShot(true);
  data_settle_.setInterval(settle_ms);
  connect(&data_settle_, &QTimer::timeout, this, [this] {
    rewatch_lost();
    const QStringList containers(data_changed_.begin(), data_changed_.end());
    data_changed_.clear();
    emit dataChanged(containers);
  });
}

void ProjectWatcher::rewatch_lost() {
  // A file replaced by a rename is no longer watched: watched again here.
  QSet<QString> live;
  for (const auto& shard : shards_) {
    for (const QString& path : shard->files()) live.insert(path);
    for (const QString& path : shard->directories()) live.insert(path);
  }
  QStringList lost;
  for (auto it = shard_of_.cbegin(); it != shard_of_.cend(); ++it) {
    if (!live.contains(it.key())) lost << it.key();
  }
  for (const QString& path : lost) {
    --shard_counts_[static_cast<std::size_t>(shard_of_.take(path))];
    if (QFileInfo::exists(path)) queue_ << path;
  }
  if (!queue_.isEmpty()) batches_.start();
}

ProjectWatcher::~ProjectWatcher() = default;

QSet<QString> ProjectWatcher::watched() const {
  QSet<QString> paths;
  for (auto it = shard_of_.cbegin(); it != shard_of_.cend(); ++it) paths.insert(it.key());
  return paths;
}

QFileSystemWatcher* ProjectWatcher::new_shard() {
  shards_.push_back(std::make_unique<QFileSystemWatcher>());
  shard_counts_.push_back(0);
  QFileSystemWatcher* shard = shards_.back().get();
  connect(shard, &QFileSystemWatcher::directoryChanged, this, &ProjectWatcher::on_change);
  connect(shard, &QFileSystemWatcher::fileChanged, this, &ProjectWatcher::on_change);
  return shard;
}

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
    if (!refused.isEmpty() && refused.size() == chunk.size()) full_ = true;
  }
}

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

void ProjectWatcher::defer(const QStringList& containers) {
  for (const QString& id : containers) changed_.insert(id);
  settle_.start();
}

void ProjectWatcher::watch(const controller::Container* root) {
  if (root == nullptr) {
    ++generation_;
    whole_generation_ = generation_;
    full_ = false;
    root_id_.clear();
    data_owner_.clear();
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
  auto pending = std::make_shared<Pending>();
  collect(top, pending->copied);
  pending->root = root_id_.toStdString();
  const auto on_worker = [this, pending, generation, subtree](bool data) {
    ++pending_lists_;
    std::weak_ptr<bool> alive = alive_;
    background_pool(Background::project).start([this, alive, pending, generation, subtree, data] {
      const std::vector<Folder>& folders = pending->get();
      auto listed = std::make_shared<Listed>(
          Listed{generation, subtree, data ? list_data(folders, max_data_files) : list_paths(folders), data});
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [this, alive, listed] {
            if (alive.expired()) return;
            --pending_lists_;
            apply(*listed);
          },
          Qt::QueuedConnection);
    });
  };
  // A few Containers are watched at once: resolved here before the data
  // listing may start on it.
  const bool at_once = static_cast<int>(pending->copied.size()) <= at_once_;
  if (at_once) pending->get();
  // Data files are always listed on the worker: a few folders can hold many.
  on_worker(true);
  if (at_once) {
    apply(Listed{generation, subtree, list_paths(pending->get())}, true);
  } else {
    on_worker(false);
  }
}

void ProjectWatcher::apply(const Listed& listed, bool at_once) {
  if (listed.generation >= whole_generation_) {
    QHash<QString, QString>& kept = listed.data ? data_owner_ : owner_;
    QHash<QString, QString> owner;
    if (listed.subtree.isEmpty()) {
      owner = listed.owner;
    } else {
      for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        if (!within(it.value(), listed.subtree)) owner.insert(it.key(), it.value());
      }
      for (auto it = listed.owner.cbegin(); it != listed.owner.cend(); ++it) {
        if (listed.data && owner.size() >= max_data_files) break;
        owner.insert(it.key(), it.value());
      }
    }
    kept = std::move(owner);
    QStringList gone;
    for (auto it = shard_of_.cbegin(); it != shard_of_.cend(); ++it) {
      if (!owner_.contains(it.key()) && !data_owner_.contains(it.key())) gone << it.key();
    }
    remove_paths(gone);
    // What the tree stands on first: data files fill what watches are left.
    queue_.clear();
    for (auto it = owner_.cbegin(); it != owner_.cend(); ++it) {
      if (!shard_of_.contains(it.key())) queue_ << it.key();
    }
    for (auto it = data_owner_.cbegin(); it != data_owner_.cend(); ++it) {
      if (!shard_of_.contains(it.key()) && !owner_.contains(it.key())) queue_ << it.key();
    }
  }
  // A listing from the worker has cost the window its queue already: its
  // first batch waits for the next turn of the event loop.
  if (at_once || queue_.isEmpty()) {
    do {
      register_batch();
    } while (at_once && !queue_.isEmpty());
  }
  if (!queue_.isEmpty()) batches_.start();
}

void ProjectWatcher::register_batch() {
  const qsizetype count = std::min<qsizetype>(batch_size, queue_.size());
  const QStringList batch = queue_.mid(0, count);
  queue_.remove(0, count);
  if (!batch.isEmpty()) add_paths(batch);
  if (!queue_.isEmpty()) return;
  batches_.stop();
  if (pending_lists_ == 0) emit watching();
}

void ProjectWatcher::on_change(const QString& path) {
  auto found = owner_.constFind(path);
  if (found == owner_.cend()) {
    auto data = data_owner_.constFind(path);
    if (data != data_owner_.cend()) {
      data_changed_.insert(data.value());
      if (!data_settle_.isActive()) data_settle_.start();
      return;
    }
  }
  changed_.insert(found != owner_.cend() ? found.value() : root_id_);
  settle_.start();
}

}  // namespace dorv::desktop
