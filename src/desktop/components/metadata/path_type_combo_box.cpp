/*
 * Fills a combo box from the PathType entries and turns the shown text back into an entry, so the
 * label itself carries the choice.
 */
#include "desktop/components/metadata/path_type_combo_box.hpp"

namespace dorv::desktop {

using controller::PathType;

QString capitalized(std::string_view value) {
  QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

PathTypeComboBox::PathTypeComboBox(QWidget* parent) : QComboBox(parent) {
  for (const auto& entry : controller::enum_entries<PathType>()) addItem(capitalized(entry.value));
}

PathType PathTypeComboBox::currentType() const {
  // Lowering the text undoes capitalized only while the enumeration values are wholly lower case.
  return controller::enum_by_value<PathType>(currentText().toLower().toStdString());
}

void PathTypeComboBox::setCurrentType(PathType type) {
  setCurrentIndex(findText(capitalized(controller::enum_value(type))));
}

}  // namespace dorv::desktop
