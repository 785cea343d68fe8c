/*
 * Wraps the bulk file form in a titled dialog and passes values straight through to it. Reading
 * the value throws if no file has been chosen, as the form does.
 */
#include "desktop/components/bulk/asset_file_bulk_editor_dialog.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

#include "desktop/components/bulk/asset_file_bulk_editor.hpp"

namespace dorv::desktop {

AssetFileBulkEditorDialog::AssetFileBulkEditorDialog(QWidget* parent, std::optional<QString> root_path)
    : FormDialog(parent) {
  setWindowTitle(QStringLiteral("Asset File | Bulk Editor"));
  setGeometry(200, 20, 600, 200);
  // The same object is kept in form_ and placed in the dialog, so later reads see what the user
  // entered.
  form_ = new AssetFileBulkEditor(nullptr, root_path);
  form()->addWidget(form_);
}

core::Json AssetFileBulkEditorDialog::value() const { return form_->value(); }

void AssetFileBulkEditorDialog::setValue(const core::Json& value) { form_->setValue(value); }

}  // namespace dorv::desktop
