#pragma once
// Name, type and description of many Containers at once.
#include "desktop/components/bulk/properties_bulk_editor_dialog.hpp"

namespace dorv::desktop {

class ContainerPropertiesBulkEditorDialog : public PropertiesBulkEditorDialog {
  Q_OBJECT

 public:
  explicit ContainerPropertiesBulkEditorDialog(QWidget* parent = nullptr)
      : PropertiesBulkEditorDialog(parent, QStringLiteral("Container Properties | Bulk Editor")) {}
};

}  // namespace dorv::desktop
