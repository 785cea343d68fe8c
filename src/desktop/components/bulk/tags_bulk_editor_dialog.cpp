/*
 * Wraps a TagsBulkEditor in a FormDialog and forwards values to and from it. The form is added
 * directly, without a scroll area, as it has just a few single-line fields.
 */
#include "desktop/components/bulk/tags_bulk_editor_dialog.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

#include "desktop/components/bulk/tags_bulk_editor.hpp"

namespace dorv::desktop {

TagsBulkEditorDialog::TagsBulkEditorDialog(QWidget* parent) : FormDialog(parent) {
  setWindowTitle(QStringLiteral("Tags | Bulk Editor"));
  setGeometry(200, 20, 600, 200);
  form_ = new TagsBulkEditor();
  form()->addWidget(form_);
}

core::Json TagsBulkEditorDialog::value() const { return form_->value(); }

void TagsBulkEditorDialog::setValue(const core::Json& value) { form_->setValue(value); }

}  // namespace dorv::desktop
