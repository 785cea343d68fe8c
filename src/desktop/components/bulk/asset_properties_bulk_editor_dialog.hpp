#pragma once
// Name, type and description of many Assets at once.
#include "desktop/components/bulk/properties_bulk_editor_dialog.hpp"

namespace dorv::desktop {

class AssetPropertiesBulkEditorDialog : public PropertiesBulkEditorDialog {
  Q_OBJECT

 public:
  explicit AssetPropertiesBulkEditorDialog(QWidget* parent = nullptr)
      : PropertiesBulkEditorDialog(parent, QStringLiteral("Asset Properties | Bulk Editor")) {}
};

}  // namespace dorv::desktop
