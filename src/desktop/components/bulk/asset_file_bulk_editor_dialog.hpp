/*
 * Declares a dialog that holds one file form for many Assets. The constructor creates the form,
 * and the value methods and editor() then work on that same instance.
 */
#pragma once
// The dialog of the Asset File bulk editor.
#include <QString>
#include <optional>

#include "desktop/forms/form_dialog.hpp"

namespace dorv::desktop {

// A forward declaration is enough, as the header holds just a pointer to it.
class AssetFileBulkEditor;

class AssetFileBulkEditorDialog : public FormDialog {
  Q_OBJECT

 public:
  explicit AssetFileBulkEditorDialog(QWidget* parent = nullptr, std::optional<QString> root_path = std::nullopt);

  core::Json value() const override;
  void setValue(const core::Json& value);
  AssetFileBulkEditor* editor() const { return form_; }

 private:
  AssetFileBulkEditor* form_ = nullptr;
};

}  // namespace dorv::desktop
