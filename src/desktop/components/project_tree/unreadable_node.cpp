#include "desktop/components/project_tree/unreadable_node.hpp"

#include <QGridLayout>

#include "controller/paths.hpp"
#include "desktop/components/run/status_badge.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/plain_text.hpp"

namespace dorv::desktop {

UnreadableNode::UnreadableNode(std::shared_ptr<controller::Container> container, QWidget* parent)
    : ProjectTreeNode(parent), container_(std::move(container)) {
  setFrameShape(QFrame::Box);
  setCssClass(this, QStringLiteral("container"));
  toggle_widget_css_class(this, QStringLiteral("unreadable"), true);
  const controller::ReadFailure& failure = *container_->read_failure();
  auto* layout = new QGridLayout(this);
  name_label_ = plain_label(QString::fromStdString(controller::file_name(failure.folder)), this);
  setCssClass(name_label_, QStringLiteral("lbl-container-name"));
  layout->addWidget(name_label_, 0, 0, Qt::AlignHCenter);
  // The badge alone, without the menu of a Container node's logs, in the
  // name's row: a row of its own would leave the reason too little room.
  badge_ = new StatusBadge(QString::fromStdString(container_->id()), this);
  layout->addWidget(badge_, 0, 0, Qt::AlignRight | Qt::AlignTop);
  // The file by its name when it lies in the folder; the folder's own
  // failures (both resource files) need no file name.
  QString reason = QString::fromStdString(failure.reason);
  if (failure.file != failure.folder) {
    reason = QString::fromStdString(controller::file_name(failure.file)) + QStringLiteral(": ") + reason;
  }
  reason_label_ = plain_label(QStringLiteral("Cannot be read.\n") + reason, this);
  reason_label_->setObjectName(QStringLiteral("reason"));
  reason_label_->setWordWrap(true);
  reason_label_->setAlignment(Qt::AlignCenter);
  reason_label_->setMaximumWidth(260);
  // The whole row, its lines centred: laid narrower than the width its
  // height was measured for, the text would be cut.
  layout->addWidget(reason_label_, 1, 0);
  setToolTip(plain_tooltip(QString::fromStdString(failure.file)));
}

void UnreadableNode::setRunStatus(RunStatus* store) { badge_->setStore(store); }

}  // namespace dorv::desktop
