/*
 * Wraps a PropertiesBulkEditor in a FormDialog under the title given by the caller, and forwards
 * values to and from it. The name field asks for the focus so that typing can start there.
 */
#include "desktop/components/bulk/properties_bulk_editor_dialog.hpp"

#include <QLineEdit>
#include <QVBoxLayout>

#include "desktop/components/bulk/properties_bulk_editor.hpp"

namespace dorv::desktop {

PropertiesBulkEditorDialog::PropertiesBulkEditorDialog(QWidget* parent, const QString& title) : FormDialog(parent) {
  setWindowTitle(title);
  setGeometry(200, 20, 600, 400);
  form_ = new PropertiesBulkEditor;
  form()->addWidget(form_);
  form_->nameField()->setFocus();
}

core::Json PropertiesBulkEditorDialog::value() const { return form_->value(); }

void PropertiesBulkEditorDialog::setValue(const core::Json& value) { form_->setValue(value); }

}  // namespace dorv::desktop
