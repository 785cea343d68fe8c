/*
 * Builds the bulk-edit dialogs. Each function makes a new editor, passes it to a FormDialog with a
 * title, a window rectangle and a fit, and hands the dialog to the caller as a unique_ptr. The
 * metadata and scripts editors use Fit::scrolls and a taller window; the others use Fit::fixed.
 */
#include "desktop/components/bulk/bulk_editor_dialogs.hpp"

#include <QLineEdit>

#include "desktop/components/bulk/asset_file_bulk_editor.hpp"
#include "desktop/components/bulk/metadata_bulk_editor.hpp"
#include "desktop/components/bulk/properties_bulk_editor.hpp"
#include "desktop/components/bulk/scripts_bulk_editor.hpp"
#include "desktop/components/bulk/tags_bulk_editor.hpp"

namespace dorv::desktop {

using Fit = FormDialog::Fit;

std::unique_ptr<FormDialog> properties_bulk_dialog(std::optional<controller::Resource> kind, QWidget* parent) {
  QString title = QStringLiteral("Properties | Bulk Editor");
  // An empty optional equals no enumerator, so a mixed selection fails both tests and keeps the
  // general title.
  if (kind == controller::Resource::container) title = QStringLiteral("Container Properties | Bulk Editor");
  if (kind == controller::Resource::asset) title = QStringLiteral("Asset Properties | Bulk Editor");
  // The typed pointer is kept because nameField() is needed after the form has been passed to the
  // dialog.
  auto* form = new PropertiesBulkEditor;
  auto dialog = std::make_unique<FormDialog>(form, title, QRect(200, 20, 600, 400), Fit::fixed, parent);
  dialog->setFocusControl(form->nameField());
  return dialog;
}

std::unique_ptr<FormDialog> tags_bulk_dialog(QWidget* parent) {
  return std::make_unique<FormDialog>(new TagsBulkEditor, QStringLiteral("Tags | Bulk Editor"),
                                      QRect(200, 20, 600, 200), Fit::fixed, parent);
}

std::unique_ptr<FormDialog> metadata_bulk_dialog(QWidget* parent) {
  return std::make_unique<FormDialog>(new MetadataBulkEditor, QStringLiteral("Metadata | Bulk Editor"),
                                      QRect(200, 20, 600, 600), Fit::scrolls, parent);
}

std::unique_ptr<FormDialog> scripts_bulk_dialog(QWidget* parent, const std::optional<QString>& root) {
  // The nullptr is the editor's own parent argument, not the dialog's. The root reaches both
  // script lists of the editor, and nullopt is passed on as it is.
  return std::make_unique<FormDialog>(new ScriptsBulkEditor(nullptr, root), QStringLiteral("Scripts | Bulk Editor"),
                                      QRect(200, 20, 600, 600), Fit::scrolls, parent);
}

std::unique_ptr<FormDialog> asset_file_bulk_dialog(QWidget* parent, const std::optional<QString>& root) {
  return std::make_unique<FormDialog>(new AssetFileBulkEditor(nullptr, root),
                                      QStringLiteral("Asset File | Bulk Editor"), QRect(200, 20, 600, 200), Fit::fixed,
                                      parent);
}

}  // namespace dorv::desktop
