/*
 * Fills a combo box from the metadata type enum and converts between entry and enum value by the
 * shown text. No type is stored apart from the current entry, so the list and the enum must use
 * the same spelling.
 */
#include "desktop/components/metadata/metadata_type_combo_box.hpp"

namespace dorv::desktop {

using controller::MetadataType;

MetadataTypeComboBox::MetadataTypeComboBox(QWidget* parent) : QComboBox(parent) {
  for (const auto& entry : controller::enum_entries<MetadataType>())
    addItem(QString::fromUtf8(entry.value.data(), static_cast<qsizetype>(entry.value.size())));
}

MetadataType MetadataTypeComboBox::currentType() const {
  return controller::enum_by_value<MetadataType>(currentText().toLower().toStdString());
}

void MetadataTypeComboBox::setCurrentType(MetadataType type) {
  setCurrentIndex(findText(QString::fromUtf8(controller::enum_value(type).data())));
}

}  // namespace dorv::desktop
