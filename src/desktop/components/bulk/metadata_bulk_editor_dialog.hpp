/*
 * Declares a dialog that holds one MetadataBulkEditor and passes values to and from it; editor()
 * gives direct access to that form, which the constructor creates.
 */
#pragma once
// The dialog of the Metadata bulk editor.
#include <QString>
#include <optional>

#include "desktop/forms/form_dialog.hpp"

namespace dorv::desktop {

class MetadataBulkEditor;

class MetadataBulkEditorDialog : public FormDialog {
  Q_OBJECT

 public:
  explicit MetadataBulkEditorDialog(QWidget* parent = nullptr);

  core::Json value() const override;
  void setValue(const core::Json& value);
  MetadataBulkEditor* editor() const { return form_; }

 private:
  MetadataBulkEditor* form_ = nullptr;
};

}  // namespace dorv::desktop
