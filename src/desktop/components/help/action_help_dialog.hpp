#pragma once
// The mouse and keyboard actions of the project view and how the
// search-and-select dialog filters.
#include <QDialog>

namespace dorv::desktop {

class ActionHelpDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ActionHelpDialog(QWidget* parent = nullptr);
};

}  // namespace dorv::desktop
