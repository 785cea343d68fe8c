#include "desktop/lib/project_watcher.hpp"

#include <QDir>
#include <QFileInfo>

#include "controller/parser/container.hpp"
#include "format/names.hpp"

namespace dorv::desktop {

namespace {

void add_existing(QSet<QString>& paths, const QString& path) {
  if (QFileInfo::exists(path)) paths.insert(path);
}

void add_container(const controller::Container& node, QSet<QString>& paths) {
  const QString folder = QString::fromStdString(node.id());
  paths.insert(folder);
  const QDir dir(folder);
  add_existing(paths, dir.filePath(QString::fromLatin1(format::container_file_name)));
  add_existing(paths, dir.filePath(QString::fromLatin1(format::scripts_file_name)));
  if (node.read_failure()) return;  // its folder and files show a repair
  for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    paths.insert(dir.filePath(entry));
  }
  for (const auto& asset : node.assets) {
    add_existing(paths,
                 QDir(QString::fromStdString(asset->id())).filePath(QString::fromLatin1(format::asset_file_name)));
  }
  for (const auto& failure : node.unreadable_assets) add_existing(paths, QString::fromStdString(failure.file));
  for (const auto& child : node.children) add_container(*child, paths);
}

}  // namespace

ProjectWatcher::ProjectWatcher(QObject* parent, int settle_ms) : QObject(parent) {
  settle_.setSingleShot(true);
  settle_.setInterval(settle_ms);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
  connect(&settle_, &QTimer::timeout, this, &ProjectWatcher::changed);
}

QSet<QString> ProjectWatcher::watched() const {
  QSet<QString> paths;
  for (const QString& path : watcher_.directories()) paths.insert(path);
  for (const QString& path : watcher_.files()) paths.insert(path);
  return paths;
}

void ProjectWatcher::watch(const controller::Container* root) {
  QSet<QString> wanted;
  if (root != nullptr) add_container(*root, wanted);
  const QSet<QString> current = watched();
  const QSet<QString> gone = current - wanted;
  const QSet<QString> added = wanted - current;
  if (!gone.isEmpty()) watcher_.removePaths(QStringList(gone.begin(), gone.end()));
  // Paths the system refuses (a watch limit reached) stay unwatched: Refresh
  // still re-reads them.
  if (!added.isEmpty()) watcher_.addPaths(QStringList(added.begin(), added.end()));
}

}  // namespace dorv::desktop
