#pragma once
// Watches a project's folders and resource files, so that changes made
// outside the desktop (the command line, an analysis script, a file manager)
// reach the project view without Refresh. A burst of changes is reported
// once, when it has settled.
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

namespace dorv::controller {
class Container;
}

namespace dorv::desktop {

class ProjectWatcher : public QObject {
  Q_OBJECT

 public:
  static constexpr int default_settle_ms = 400;
  explicit ProjectWatcher(QObject* parent = nullptr, int settle_ms = default_settle_ms);

  // Watches exactly what `root`'s tree stands on (nothing for null): each
  // Container's folder, its resource files and every folder directly inside
  // (so a plain folder that becomes a resource is seen), and each Asset's file.
  void watch(const controller::Container* root);
  // The folders and files watched now.
  QSet<QString> watched() const;
  // Puts the report off until the changes have settled again.
  void defer() { settle_.start(); }
  void set_settle_ms(int milliseconds) { settle_.setInterval(milliseconds); }

 signals:
  // Something watched changed; once per settled burst.
  void changed();

 private:
  QFileSystemWatcher watcher_;
  QTimer settle_;
};

}  // namespace dorv::desktop
