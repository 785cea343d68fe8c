#pragma once
// A dialog around one form: the form above a Cancel / Submit row, Submit the
// default button. Callers read `value` after `accepted`.
#include <QDialog>

#include "core/json.hpp"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace dorv::desktop {

class FormDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FormDialog(QWidget* parent = nullptr);

  // The layout a subclass puts its form into.
  QVBoxLayout* form() const { return form_; }
  virtual core::Json value() const = 0;
  QPushButton* submitButton() const { return submit_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The text said when the form could not give its value; empty when none.
  QString errorText() const;

 public slots:
  // Accepts only when the form gives its value; otherwise the dialog stays
  // open and says why, so no parse error escapes a Submit.
  void submit();
  void cancel();

 private:
  QVBoxLayout* form_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* submit_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace dorv::desktop
