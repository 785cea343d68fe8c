#include "desktop/components/messages/message_list.hpp"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "desktop/forms/dynamic_form_layout.hpp"
#include "desktop/lib/css_class.hpp"

namespace dorv::desktop {

MessageList::MessageList(MessageType default_type, QWidget* parent) : QWidget(parent), default_type_(default_type) {
  auto* main = new QVBoxLayout(this);
  // Many messages scroll rather than grow the window past the screen.
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* content_layout = new QVBoxLayout(content);
  rows_ = new DynamicFormLayout;
  rows_->setColumnStretch(1, 1);
  content_layout->addLayout(rows_);
  content_layout->addStretch(1);
  scroll->setWidget(content);
  main->addWidget(scroll);
  clear_ = new QPushButton(tr("Clear"));
  main->addWidget(clear_);
  connect(clear_, &QPushButton::clicked, this, &MessageList::clear);
}

int MessageList::count() const { return rows_->activeRowCount(); }

void MessageList::addMessage(const Message& message) {
  auto* bullet = new QLabel(QStringLiteral("&#8226;"));
  bullet->setTextFormat(Qt::RichText);
  bullet->setProperty("message_type", message_type_name(message.type));
  auto* text = new QLabel(message.message);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* remove = new QPushButton(QStringLiteral("X"));
  setCssClass(remove, QStringLiteral("btn-remove"));
  remove->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  rows_->addRow({bullet, text, remove}, remove);
}

void MessageList::addMessage(const QString& text, std::optional<MessageType> kind) {
  addMessage(Message{text, kind.value_or(default_type_), std::nullopt});
}

void MessageList::clear() { rows_->clear(); }

}  // namespace dorv::desktop
