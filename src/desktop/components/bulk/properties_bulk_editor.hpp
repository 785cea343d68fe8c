#pragma once
// The name, type and description to give every selected resource; what is
// left empty stays as each resource has it.
#include "desktop/forms/form_widget.hpp"
#include "desktop/lib/form_values.hpp"

class QCheckBox;
class QLineEdit;
class QTextEdit;

namespace dorv::desktop {

class PropertiesBulkEditor : public FormWidget {
  Q_OBJECT

 public:
  explicit PropertiesBulkEditor(QWidget* parent = nullptr);

  // {"properties": {name, type, description: text or null}, "rename_folder":
  // false or the folder-name field's member name}.
  core::Json value() const override;
  // The same, typed.
  PropertiesValue propertiesValue() const;
  // Fills name, type and description where given.
  void setValue(const core::Json& value) override;

  QLineEdit* nameField() const { return name_; }
  QCheckBox* renameBox() const { return rename_; }
  QLineEdit* typeField() const { return type_; }
  QTextEdit* descriptionBox() const { return description_; }

 private:
  QLineEdit* name_ = nullptr;
  QCheckBox* rename_ = nullptr;
  QLineEdit* type_ = nullptr;
  QTextEdit* description_ = nullptr;
};

}  // namespace dorv::desktop
