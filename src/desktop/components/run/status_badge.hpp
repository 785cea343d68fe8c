#pragma once
// The small mark on a Container node that tells its analysis status: out of
// date or not and why, how its last run ended, and its progress in the run
// going on (with a tooltip in words). It reads the project's RunStatus, handed
// to it by the tree, and follows its changes.
#include <QLabel>
#include <QPointer>
#include <QString>

#include "desktop/analysis/run_status.hpp"

namespace dorv::desktop {

class StatusBadge : public QLabel {
  Q_OBJECT

 public:
  // Shows nothing until it has a store.
  explicit StatusBadge(const QString& container_id, QWidget* parent = nullptr, RunStatus* store = nullptr);

  QString containerId() const { return id_; }
  // The node shows another Container now.
  void setContainerId(const QString& container_id);
  RunStatus* store() const { return store_; }
  void setStore(RunStatus* store);
  // Draws the store's status for the Container anew.
  void refresh();

 private:
  QString id_;
  QPointer<RunStatus> store_;
};

// Adds the badge to the top of a Container node's layout and its scripts'
// last logs to the node's menu (of the Container the badge shows then).
StatusBadge* add_run_status(QWidget* node, const QString& container_id);

}  // namespace dorv::desktop
