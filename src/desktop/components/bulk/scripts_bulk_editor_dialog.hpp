/*
 * Declares a dialog around one ScriptsBulkEditor. The optional root path is handed on to the
 * editor's script lists, and value() and setValue() work on that editor directly.
 */
#pragma once
// The dialog of the Scripts bulk editor.
#include <QString>
#include <optional>

#include "desktop/forms/form_dialog.hpp"

namespace dorv::desktop {

class ScriptsBulkEditor;

class ScriptsBulkEditorDialog : public FormDialog {
  Q_OBJECT

 public:
  explicit ScriptsBulkEditorDialog(QWidget* parent = nullptr, std::optional<QString> root_path = std::nullopt);

  core::Json value() const override;
  void setValue(const core::Json& value);
  ScriptsBulkEditor* editor() const { return form_; }

 private:
  ScriptsBulkEditor* form_ = nullptr;
};

}  // namespace dorv::desktop
