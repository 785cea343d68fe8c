#pragma once
// The metadata types "string", "number", "boolean", "object", shown as they
// are; a new box is at "string".
#include <QComboBox>

#include "controller/enums.hpp"

namespace dorv::desktop {

class MetadataTypeComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit MetadataTypeComboBox(QWidget* parent = nullptr);
  controller::MetadataType currentType() const;
  void setCurrentType(controller::MetadataType type);
};

}  // namespace dorv::desktop
