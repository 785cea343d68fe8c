/*
 * Places one form above an error line and a Cancel / Submit row, and decides when the dialog may
 * close. Submit asks the form for its value, then runs the stored action. An exception from either
 * fills the error line and keeps the dialog open; otherwise the line is hidden and the dialog
 * accepts.
 */
#include "desktop/forms/form_dialog.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "desktop/lib/css_class.hpp"
#include "desktop/lib/message.hpp"

namespace dorv::desktop {

FormDialog::FormDialog(FormWidget* form, const QString& title, const QRect& geometry, Fit fit, QWidget* parent)
    : QDialog(parent), form_(form) {
  setWindowTitle(title);
  setGeometry(geometry);
  auto* main = new QVBoxLayout(this);
  if (fit == Fit::scrolls) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The Minimum policy makes the form's size hint its least height, so a form taller than the
    // window scrolls instead of being squeezed.
    form_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    scroll->setWidget(form_);
    main->addWidget(scroll);
  } else {
    main->addWidget(form_);
  }
  error_ = new QLabel;
  error_->setWordWrap(true);
  error_->setTextFormat(Qt::PlainText);
  error_->setStyleSheet(QStringLiteral("color: #bf212f"));
  error_->hide();
  main->addWidget(error_);
  main->addSpacing(10);
  auto* commands = new QHBoxLayout;
  cancel_ = new QPushButton(tr("Cancel"));
  setCssClass(cancel_, QStringLiteral("btn-cancel"));
  cancel_->setAutoDefault(false);
  submit_ = new QPushButton(tr("Submit"));
  setCssClass(submit_, QStringLiteral("btn-submit"));
  submit_->setDefault(true);
  commands->addWidget(cancel_);
  commands->addWidget(submit_);
  main->addLayout(commands);
  connect(submit_, &QPushButton::clicked, this, &FormDialog::submit);
  connect(cancel_, &QPushButton::clicked, this, &FormDialog::cancel);
}

void FormDialog::setFocusControl(QWidget* control) {
  focus_ = control;
  if (focus_) focus_->setFocus();
}

// isHidden looks at the label's own state, so the text is also reported while the dialog itself is
// not on screen.
QString FormDialog::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

void FormDialog::submit() {
  // A form that is not complete yet keeps Submit disabled; a direct call obeys it too.
  if (!submit_->isEnabled()) return;
  // Becomes null when the dialog is destroyed. Both the catch and the success path test it before
  // they touch a member, since the action may delete this object.
  const QPointer<FormDialog> alive(this);
  try {
    (void)value();
    if (action_) action_(*this);
  } catch (const std::exception& error) {
    if (!alive) return;
    error_->setText(error_text(error));
    error_->show();
    return;
  }
  // The action may have rebuilt what owns the dialog.
  if (!alive) return;
  error_->hide();
  accept();
}

void FormDialog::cancel() { reject(); }

void FormDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A scroll area takes the focus when the window opens; the form's first field gets it back.
  if (focus_) focus_->setFocus();
}

}  // namespace dorv::desktop
