/*
 * Puts a MetadataBulkEditor inside a scroll area in a FormDialog and forwards value() and
 * setValue() to it, so the dialog keeps no copy of the data.
 */
#include "desktop/components/bulk/metadata_bulk_editor_dialog.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

#include "desktop/components/bulk/metadata_bulk_editor.hpp"

namespace dorv::desktop {

MetadataBulkEditorDialog::MetadataBulkEditorDialog(QWidget* parent) : FormDialog(parent) {
  setWindowTitle(QStringLiteral("Metadata | Bulk Editor"));
  setGeometry(200, 20, 600, 600);
  form_ = new MetadataBulkEditor();
  // A long form scrolls rather than pushing Submit off the screen.
  auto* scroll = new QScrollArea;
  // Lets the form follow the width of the dialog; otherwise it would stay at its own size.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  form_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  scroll->setWidget(form_);
  form()->addWidget(scroll);
}

core::Json MetadataBulkEditorDialog::value() const { return form_->value(); }

void MetadataBulkEditorDialog::setValue(const core::Json& value) { form_->setValue(value); }

}  // namespace dorv::desktop
