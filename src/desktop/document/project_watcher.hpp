#pragma once
// Watches a project's folders and resource files, so that changes made
// outside the desktop (the command line, an analysis script, a file manager)
// reach the project view without Refresh. A burst of changes is reported
// once, when it has settled, with the Containers it touched.
//
// Data files (what a Container's status compares: the files in its folder,
// its Assets' folders and the plain folders below, and Asset files kept
// elsewhere) are watched as well, since the system tells a folder's watcher
// nothing of a file changed in place. Their changes are reported apart: they
// change a status, not the tree.
//
// Listing a large project's folders and handing tens of thousands of paths to
// the system takes longer than reading the project, so the folders are listed
// on a worker thread and the paths handed over in batches between events: the
// tree is drawn first and watched a moment later.
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

namespace dorv::controller {
class Container;
}

namespace dorv::desktop {

class ProjectWatcher : public QObject {
  Q_OBJECT

 public:
  static constexpr int default_settle_ms = 400;
  // Paths handed to the system between two events.
  static constexpr int batch_size = 2000;
  // Paths per system watcher: each path added looks through those of its
  // watcher, so one watcher for a large project would take minutes.
  static constexpr int shard_size = 4096;
  // Watchers at most (the system allows a user few); paths beyond stay
  // unwatched, and Refresh still re-reads them.
  static constexpr int max_shards = 32;
  // Up to this many Containers are watched at once, before watch() returns:
  // so fast that no change made right after can slip through.
  static constexpr int default_at_once = 300;
  // Data files watched at most, taken Container by Container from the root
  // down: the system's watches are shared with every other program. Those
  // beyond stay unwatched; Refresh still reads their status.
  static constexpr int max_data_files = 16384;
  explicit ProjectWatcher(QObject* parent = nullptr, int settle_ms = default_settle_ms);
  ~ProjectWatcher() override;

  // Watches exactly what `root`'s tree stands on (nothing for null): each
  // Container's folder, its resource files and every folder directly inside
  // but hidden ones (so a plain folder that becomes a resource is seen), and
  // each Asset's file; then, listed on a worker thread, its data files.
  void watch(const controller::Container* root);
  // After `container` was read again: watches what its subtree stands on now;
  // the rest stays as it is.
  void watch_subtree(const controller::Container& container);
  // The folders and files watched now.
  QSet<QString> watched() const;
  // Every path asked for is watched (or refused by the system).
  bool settled() const { return pending_lists_ == 0 && queue_.isEmpty(); }
  // Settled, and no change waits to be reported.
  bool idle() const { return settled() && !settle_.isActive() && !data_settle_.isActive(); }
  // Puts the report off until the changes have settled again; `containers`
  // are reported then with whatever changes meanwhile.
  void defer(const QStringList& containers = {});
  void set_settle_ms(int milliseconds) {
    settle_.setInterval(milliseconds);
    data_settle_.setInterval(milliseconds);
  }
  void set_at_once(int containers) { at_once_ = containers; }

 signals:
  // Something watched changed; once per settled burst, with the ids of the
  // Containers whose folder, resource files or Assets changed.
  void changed(const QStringList& containers);
  // Data files changed in place: once per settle interval while they go on
  // changing (a file appended to without pause never settles), with the ids
  // of the Containers whose status they count for.
  void dataChanged(const QStringList& containers);
  // The paths of the last watch are all handed to the system.
  void watching();

 private:
  struct Listed;
  void list(const controller::Container& top, const QString& subtree);
  // Watches again what a rename or a rewrite in place took from the system.
  void rewatch_lost();
  // All paths before it returns, or a batch now and the rest between events.
  void apply(const Listed& listed, bool at_once = false);
  void register_batch();
  void on_change(const QString& path);

  void add_paths(const QStringList& paths);
  void remove_paths(const QStringList& paths);
  QFileSystemWatcher* new_shard();

  std::vector<std::unique_ptr<QFileSystemWatcher>> shards_;
  std::vector<int> shard_counts_;
  // The shard each watched path is in.
  QHash<QString, int> shard_of_;
  // The system refused paths for lack of watches: no more tries until the
  // next whole watch.
  bool full_ = false;
  QTimer settle_;
  QTimer data_settle_;
  QTimer batches_;
  // Each watched (or wanted) path and the Container it belongs to.
  QHash<QString, QString> owner_;
  // Each data file watched (or wanted) and the Container its status counts it for.
  QHash<QString, QString> data_owner_;
  QStringList queue_;
  QSet<QString> changed_;
  QSet<QString> data_changed_;
  QString root_id_;
  int pending_lists_ = 0;
  int at_once_ = default_at_once;
  // Lists finish in any order; one older than the last whole watch is stale.
  int generation_ = 0;
  int whole_generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace dorv::desktop
