#include "desktop/components/resource_forms/note_dialog.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "desktop/components/resource_forms/dorv_note.hpp"

namespace dorv::desktop {

NoteDialog::NoteDialog(QWidget* parent) : FormDialog(parent) {
  setWindowTitle(QStringLiteral("Note"));
  setGeometry(200, 20, 600, 400);
  form_ = new DorvNote;
  form()->addWidget(form_);
  // The title takes the focus, so the content is not typed into by accident
  // and Enter submits.
  form_->titleLabel()->setFocusPolicy(Qt::ClickFocus);
  form_->titleLabel()->setFocus();
}

core::Json NoteDialog::value() const { return form_->value(); }

void NoteDialog::setValue(const core::Json& value) { form_->setValue(value); }

void NoteDialog::showEvent(QShowEvent* event) {
  FormDialog::showEvent(event);
  form_->titleLabel()->setFocus();
}

}  // namespace dorv::desktop
