#pragma once
// The dialog of the properties bulk editor; the Container and Asset dialogs
// give it their titles, and a mixed selection uses it as it is.
#include <QString>

#include "desktop/forms/form_dialog.hpp"

namespace dorv::desktop {

class PropertiesBulkEditor;

class PropertiesBulkEditorDialog : public FormDialog {
  Q_OBJECT

 public:
  explicit PropertiesBulkEditorDialog(QWidget* parent = nullptr,
                                      const QString& title = QStringLiteral("Properties | Bulk Editor"));

  core::Json value() const override;
  void setValue(const core::Json& value);
  PropertiesBulkEditor* editor() const { return form_; }

 private:
  PropertiesBulkEditor* form_ = nullptr;
};

}  // namespace dorv::desktop
