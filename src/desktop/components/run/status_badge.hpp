#pragma once
// The small mark on a Container node that tells its analysis status: out of
// date or not and why, how its last run ended, and its progress in the run
// going on (with a tooltip in words). It reads the project's RunStatus and
// follows its changes; the node it sits on is hidden while only out-of-date
// Containers are shown and its own is up to date.
#include <QLabel>
#include <QPointer>
#include <QString>

namespace dorv::desktop {

class RunStatus;

class StatusBadge : public QLabel {
  Q_OBJECT

 public:
  // `node`: the widget to hide under the out-of-date filter.
  StatusBadge(const QString& container_id, QWidget* node, QWidget* parent = nullptr);

  QString container_id() const { return id_; }
  // Draws the store's status for the Container anew.
  void refresh();

 private:
  QString id_;
  QPointer<QWidget> node_;
  QPointer<RunStatus> store_;
  bool hidden_by_filter_ = false;
};

// Adds the badge to the top of a Container node's layout and its scripts'
// last logs to the node's menu.
void add_run_status(QWidget* node, const QString& container_id);

}  // namespace dorv::desktop
