/*
 * Maps the optional field to combo box entries and back through the shown text, with the "-None-"
 * entry standing for no field.
 */
#include "desktop/components/metadata/container_preview_combo_box.hpp"

#include "desktop/components/metadata/path_type_combo_box.hpp"

namespace dorv::desktop {

using controller::ContainerFields;

namespace {
const QString none_text = QStringLiteral("-None-");
}

ContainerPreviewComboBox::ContainerPreviewComboBox(QWidget* parent) : QComboBox(parent) {
  addItem(none_text);
  for (const auto& entry : controller::enum_entries<ContainerFields>()) addItem(capitalized(entry.value));
}

std::optional<ContainerFields> ContainerPreviewComboBox::currentType() const {
  if (currentText() == none_text) return std::nullopt;
  // Lowering the case undoes the capitalising: "Tags" is looked up as "tags". This needs the enum
  // values to be all lower case.
  return controller::enum_by_value<ContainerFields>(currentText().toLower().toStdString());
}

void ContainerPreviewComboBox::setCurrentType(std::optional<ContainerFields> field) {
  // Index 0 is "-None-" because the constructor adds it first.
  setCurrentIndex(field ? findText(capitalized(controller::enum_value(*field))) : 0);
}

}  // namespace dorv::desktop
