/*
 * Shows one Container's run status as a coloured symbol with a tooltip and redraws it when its
 * RunStatus store reports a change for that Container. The badge keeps the cleaned id and a
 * pointer to the store, not the status itself: refresh() reads that anew and hides the badge when
 * there is nothing to tell. add_run_status() puts a badge on a node and gives the node a log menu,
 * which asks the badge for its store and id.
 */
#include "desktop/components/run/status_badge.hpp"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "desktop/analysis/run_status.hpp"
#include "desktop/components/run/log_viewer.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/plain_text.hpp"

namespace dorv::desktop {

// The id is cleaned here and in setContainerId, so "/p/day/" and "/p/day" are one Container. The
// last refresh() is for a null store: setStore returns early on it and would not hide the badge.
StatusBadge::StatusBadge(const QString& container_id, QWidget* parent, RunStatus* store)
    : QLabel(parent), id_(QDir::cleanPath(container_id)) {
  setCssClass(this, QStringLiteral("status-badge"));
  setTextFormat(Qt::PlainText);
  setStore(store);
  refresh();
}

void StatusBadge::setStore(RunStatus* store) {
  if (store == store_) return;
  // This drops the lambda connections too, as the badge is their context; otherwise the old store
  // would go on redrawing it.
  if (store_ != nullptr) disconnect(store_, nullptr, this, nullptr);
  store_ = store;
  if (store_ != nullptr) {
    connect(store_, &RunStatus::changed, this, [this](const QString& id) {
      if (id == id_) refresh();
    });
    connect(store_, &RunStatus::reset, this, &StatusBadge::refresh);
    connect(store_, &RunStatus::tick, this, [this] {
      const ContainerRunStatus* status = store_->get(id_);
      if (status != nullptr && status->progress == RunProgress::running) refresh();
    });
  }
  refresh();
}

void StatusBadge::refresh() {
  const ContainerRunStatus* status = store_ != nullptr ? store_->get(id_) : nullptr;
  // While known() is false, a status is shown only if it has some progress.
  if (status == nullptr || (!store_->known() && status->progress == RunProgress::none)) {
    hide();
    return;
  }
  const QString look = status_look(*status);
  setProperty("status", look);
  setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(status_colour(look).name()));
  setText(status_symbol(*status));
  setToolTip(plain_tooltip(status_tooltip(*status)));
  show();
}

void StatusBadge::setContainerId(const QString& container_id) {
  const QString id = QDir::cleanPath(container_id);
  if (id == id_) return;
  id_ = id;
  refresh();
}

StatusBadge* add_run_status(QWidget* node, const QString& container_id) {
  auto* badge = new StatusBadge(container_id, node);
  if (auto* layout = qobject_cast<QBoxLayout*>(node->layout())) layout->insertWidget(0, badge, 0, Qt::AlignRight);
  // The node's menu: its scripts' last logs, read when the menu opens.
  auto* logs = new QAction(QStringLiteral("Last Logs"), node);
  auto* menu = new QMenu(node);
  logs->setMenu(menu);
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, badge, node] {
    // Filled on each opening, so a later setStore or setContainerId on the badge is followed.
    menu->clear();
    RunStatus* store = badge->store();
    const ContainerRunStatus* status = store != nullptr ? store->get(badge->containerId()) : nullptr;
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
      // The path is copied, since log refers into the store's list, which may have changed by the
      // time of the click.
      QObject::connect(action, &QAction::triggered, node, [path = log.log, node] { open_log_viewer(path, node); });
    }
  });
  node->addAction(logs);
  return badge;
}

}  // namespace dorv::desktop
