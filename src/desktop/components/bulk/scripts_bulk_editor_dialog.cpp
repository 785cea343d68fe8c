/*
 * Shows a ScriptsBulkEditor in a scroll area within a FormDialog and forwards values to and from
 * it. The root path is used once, when the editor is built.
 */
#include "desktop/components/bulk/scripts_bulk_editor_dialog.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

#include "desktop/components/bulk/scripts_bulk_editor.hpp"

namespace dorv::desktop {

ScriptsBulkEditorDialog::ScriptsBulkEditorDialog(QWidget* parent, std::optional<QString> root_path)
    : FormDialog(parent) {
  setWindowTitle(QStringLiteral("Scripts | Bulk Editor"));
  setGeometry(200, 20, 600, 600);
  form_ = new ScriptsBulkEditor(nullptr, root_path);
  // A long form scrolls rather than pushing Submit off the screen.
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Minimum makes the preferred height the least height, so a low dialog scrolls the form instead
  // of squeezing it.
  form_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  scroll->setWidget(form_);
  form()->addWidget(scroll);
}

core::Json ScriptsBulkEditorDialog::value() const { return form_->value(); }

void ScriptsBulkEditorDialog::setValue(const core::Json& value) { form_->setValue(value); }

}  // namespace dorv::desktop
