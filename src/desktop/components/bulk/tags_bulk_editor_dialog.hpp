/*
 * Declares a dialog that owns no tag data itself: value() and setValue() go straight to the
 * TagsBulkEditor that the constructor creates and editor() returns.
 */
#pragma once
// The dialog of the Tags bulk editor.
#include <QString>
#include <optional>

#include "desktop/forms/form_dialog.hpp"

namespace dorv::desktop {

class TagsBulkEditor;

class TagsBulkEditorDialog : public FormDialog {
  Q_OBJECT

 public:
  explicit TagsBulkEditorDialog(QWidget* parent = nullptr);

  core::Json value() const override;
  void setValue(const core::Json& value);
  TagsBulkEditor* editor() const { return form_; }

 private:
  TagsBulkEditor* form_ = nullptr;
};

}  // namespace dorv::desktop
