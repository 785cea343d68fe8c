/*
 * Shows messages as rows of a scrolling grid, each with a bullet, the text and a remove button,
 * above a button that clears them all. A message with a log gets a second button under its text.
 * Both ways of adding end in the same method, and the count is read from the grid, so no separate
 * tally has to be kept in step.
 */
#include "desktop/components/messages/message_list.hpp"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "desktop/components/run/log_viewer.hpp"
#include "desktop/forms/dynamic_form_layout.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/plain_text.hpp"

namespace dorv::desktop {

MessageList::MessageList(MessageType default_type, QWidget* parent) : QWidget(parent), default_type_(default_type) {
  auto* main = new QVBoxLayout(this);
  // Many messages scroll rather than grow the window past the screen.
  auto* scroll = new QScrollArea;
  // Lets the content follow the width of the window, so that long texts wrap.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* content_layout = new QVBoxLayout(content);
  rows_ = new DynamicFormLayout;
  rows_->setColumnStretch(1, 1);
  content_layout->addLayout(rows_);
  // Takes the spare height, so that a few rows stay at the top.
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
  // A style sheet can select on this property to tell the types apart.
  bullet->setProperty("message_type", message_type_name(message.type));
  auto* text = plain_label(message.message);
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* remove = new QPushButton(QStringLiteral("X"));
  setCssClass(remove, QStringLiteral("btn-remove"));
  remove->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (!message.log) {
    rows_->addRow({bullet, text, remove}, remove);
    return;
  }
  // The text with a button that opens the log it is about.
  auto* body = new QWidget;
  auto* body_layout = new QVBoxLayout(body);
  body_layout->setContentsMargins(0, 0, 0, 0);
  body_layout->addWidget(text);
  auto* open = new QPushButton(QStringLiteral("Open Log"));
  open->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  body_layout->addWidget(open, 0, Qt::AlignLeft);
  // The path is copied into the handler because the message is only a reference and may be gone
  // when the button is clicked.
  connect(open, &QPushButton::clicked, this, [this, path = *message.log] { open_log_viewer(path, this); });
  rows_->addRow({bullet, body, remove}, remove);
}

void MessageList::addMessage(const QString& text, std::optional<MessageType> kind) {
  // Without a kind, the type given at construction applies. No log is passed, so such a row has no
  // log button.
  addMessage(Message{text, kind.value_or(default_type_), std::nullopt, std::nullopt});
}

void MessageList::clear() { rows_->clear(); }

}  // namespace dorv::desktop
