#pragma once
// A dialog around one form: the form above a Cancel / Submit row, Submit the
// default button. Every form dialog is this class; the named factories
// (resource_dialogs.hpp, bulk_editor_dialogs.hpp, settings_dialog.hpp) give
// each its form, title and place. Callers read `value` after `accepted`.
#include <QDialog>
#include <QRect>
#include <QString>
#include <functional>

#include "core/json.hpp"
#include "desktop/forms/form_widget.hpp"

class QLabel;
class QPushButton;

namespace dorv::desktop {

class FormDialog : public QDialog {
  Q_OBJECT

 public:
  // How the form sits: as it is, or in a scroll area, so that a long form
  // scrolls rather than pushing the buttons off the screen.
  enum class Fit { fixed, scrolls };

  // Takes ownership of `form`; `geometry` is the window's place and size.
  FormDialog(FormWidget* form, const QString& title, const QRect& geometry, Fit fit = Fit::fixed,
             QWidget* parent = nullptr);

  FormWidget* formWidget() const { return form_; }
  // The form as its own class; null when it is another.
  template <class Form>
  Form* form() const {
    return qobject_cast<Form*>(form_);
  }
  core::Json value() const { return form_->value(); }
  void setValue(const core::Json& value) { form_->setValue(value); }

  // The control that has the focus now and whenever the dialog is shown.
  void setFocusControl(QWidget* control);

  QPushButton* submitButton() const { return submit_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The text said when the form could not give its value, or its save failed; empty when none.
  QString errorText() const;
  // What Submit does once the form gives its value, before the dialog
  // accepts. When it throws, the dialog stays open with what was typed and
  // says why, so a refused save loses no edits.
  void setSubmitAction(std::function<void(FormDialog&)> action) { action_ = std::move(action); }

 public slots:
  // Accepts only when the form gives its value and the submit action
  // succeeds; otherwise the dialog stays open and says why, so no parse error
  // escapes a Submit.
  void submit();
  void cancel();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  FormWidget* form_ = nullptr;
  QWidget* focus_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* submit_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::function<void(FormDialog&)> action_;
};

}  // namespace dorv::desktop
