#pragma once
// The messages window. Closing it forgets its messages.
#include <QDialog>

#include "desktop/lib/message.hpp"

namespace dorv::desktop {

class MessageList;

class MessageDialog : public QDialog {
  Q_OBJECT

 public:
  explicit MessageDialog(QWidget* parent = nullptr);
  MessageList* list() const { return list_; }

 public slots:
  void addMessage(const dorv::desktop::Message& message);

 signals:
  // On screen again: what it holds has been seen.
  void shown();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  MessageList* list_ = nullptr;
};

}  // namespace dorv::desktop
