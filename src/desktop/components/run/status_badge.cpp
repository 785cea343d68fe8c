#include "desktop/components/run/status_badge.hpp"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "desktop/components/run/log_viewer.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/run_status.hpp"

namespace dorv::desktop {

namespace {

QString look_of(const ContainerRunStatus& status) {
  // The run going on first, then a failure, then what the next run would do.
  if (status.progress == RunProgress::waiting) return QStringLiteral("waiting");
  if (status.progress == RunProgress::running) return QStringLiteral("running");
  if (status.progress == RunProgress::failed || status.last_result == QStringLiteral("failed")) {
    return QStringLiteral("failed");
  }
  if (status.progress == RunProgress::skipped) return QStringLiteral("skipped");
  return status.reason ? QStringLiteral("out-of-date") : QStringLiteral("up-to-date");
}

QString colour_of(const QString& look) {
  if (look == QStringLiteral("failed")) return QStringLiteral("#c62828");
  if (look == QStringLiteral("out-of-date")) return QStringLiteral("#ef6c00");
  if (look == QStringLiteral("running")) return QStringLiteral("#1565c0");
  if (look == QStringLiteral("waiting") || look == QStringLiteral("skipped")) return QStringLiteral("#757575");
  return QStringLiteral("#2e7d32");
}

}  // namespace

StatusBadge::StatusBadge(const QString& container_id, QWidget* node, QWidget* parent)
    : QLabel(parent), id_(QDir::cleanPath(container_id)), node_(node), store_(RunStatus::current()) {
  setCssClass(this, QStringLiteral("status-badge"));
  setTextFormat(Qt::PlainText);
  if (store_ != nullptr) {
    connect(store_, &RunStatus::changed, this, [this](const QString& id) {
      if (id == id_) refresh();
    });
    connect(store_, &RunStatus::reset, this, &StatusBadge::refresh);
    connect(store_, &RunStatus::filterChanged, this, &StatusBadge::refresh);
    connect(store_, &RunStatus::tick, this, [this] {
      const ContainerRunStatus* status = store_->get(id_);
      if (status != nullptr && status->progress == RunProgress::running) refresh();
    });
  }
  refresh();
}

void StatusBadge::refresh() {
  const ContainerRunStatus* status = store_ != nullptr ? store_->get(id_) : nullptr;
  if (status == nullptr || (!store_->known() && status->progress == RunProgress::none)) {
    hide();
    return;
  }
  const QString look = look_of(*status);
  setProperty("status", look);
  setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colour_of(look)));
  setText(status_symbol(*status));
  setToolTip(status_tooltip(*status));
  show();
  if (node_ == nullptr) return;
  // Only what the filter hid is shown again: a collapsed subtree stays hidden.
  const bool wanted = !store_->only_out_of_date() || status->reason.has_value() ||
                      status->progress == RunProgress::waiting || status->progress == RunProgress::running ||
                      status->last_result == QStringLiteral("failed");
  if (!wanted && !hidden_by_filter_ && !node_->isHidden()) {
    hidden_by_filter_ = true;
    node_->hide();
  } else if (wanted && hidden_by_filter_) {
    hidden_by_filter_ = false;
    node_->show();
  }
}

void add_run_status(QWidget* node, const QString& container_id) {
  auto* badge = new StatusBadge(container_id, node, node);
  if (auto* layout = qobject_cast<QBoxLayout*>(node->layout())) layout->insertWidget(0, badge, 0, Qt::AlignRight);
  // The node's menu: its scripts' last logs, read when the menu opens.
  auto* logs = new QAction(QStringLiteral("Last Logs"), node);
  auto* menu = new QMenu(node);
  logs->setMenu(menu);
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, container_id, node] {
    menu->clear();
    RunStatus* store = RunStatus::current();
    const ContainerRunStatus* status = store != nullptr ? store->get(container_id) : nullptr;
    if (status == nullptr || status->last_logs.isEmpty()) {
      menu->addAction(QStringLiteral("No logs kept"))->setEnabled(false);
      return;
    }
    for (const ScriptLog& log : status->last_logs) {
      QString text = QFileInfo(log.script).fileName() + (log.failed ? QStringLiteral(" (failed)") : QString());
      QAction* action = menu->addAction(text);
      if (log.log.isEmpty()) {
        action->setText(text + QStringLiteral(": no log kept"));
        action->setEnabled(false);
        continue;
      }
      QObject::connect(action, &QAction::triggered, node, [path = log.log, node] { open_log_viewer(path, node); });
    }
  });
  node->addAction(logs);
}

}  // namespace dorv::desktop
