#pragma once
// The list of messages: one row per message (bullet, text, remove button),
// newest at the bottom, and a "Clear" button below.
#include <QWidget>
#include <optional>

#include "desktop/lib/message.hpp"

class QPushButton;

namespace dorv::desktop {

class DynamicFormLayout;

class MessageList : public QWidget {
  Q_OBJECT

 public:
  explicit MessageList(MessageType default_type = MessageType::error, QWidget* parent = nullptr);

  DynamicFormLayout* rows() const { return rows_; }
  QPushButton* clearButton() const { return clear_; }
  int count() const;

 public slots:
  // A Message keeps its own type.
  void addMessage(const dorv::desktop::Message& message);
  // A plain text takes `kind`, or the list's default type.
  void addMessage(const QString& text, std::optional<dorv::desktop::MessageType> kind = std::nullopt);
  void clear();

 private:
  MessageType default_type_;
  DynamicFormLayout* rows_ = nullptr;
  QPushButton* clear_ = nullptr;
};

}  // namespace dorv::desktop
