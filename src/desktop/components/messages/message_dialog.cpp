/*
 * Wraps a message list in a window: messages pass straight through to the list, and a close event
 * empties it.
 */
#include "desktop/components/messages/message_dialog.hpp"

#include <QCloseEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include "desktop/components/messages/message_list.hpp"

namespace dorv::desktop {

MessageDialog::MessageDialog(QWidget* parent) : QDialog(parent) {
  auto* layout = new QVBoxLayout(this);
  list_ = new MessageList;
  layout->addWidget(list_);
  resize(500, 300);
}

void MessageDialog::addMessage(const Message& message) { list_->addMessage(message); }

void MessageDialog::showEvent(QShowEvent* event) {
  // A window restored from minimized gets a show event too, so the signal can come more than once.
  QDialog::showEvent(event);
  emit shown();
}

void MessageDialog::closeEvent(QCloseEvent* event) {
  list_->clear();
  QDialog::closeEvent(event);
}

}  // namespace dorv::desktop
