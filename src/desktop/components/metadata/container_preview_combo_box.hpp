#pragma once
// Which Container field the project view previews: "-None-", then the fields
// capitalised ("Type", "Tags", ...); a new box is at "-None-".
#include <QComboBox>
#include <optional>

#include "controller/enums.hpp"

namespace dorv::desktop {

class ContainerPreviewComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit ContainerPreviewComboBox(QWidget* parent = nullptr);
  // Absent for "-None-".
  std::optional<controller::ContainerFields> currentType() const;
  void setCurrentType(std::optional<controller::ContainerFields> field);
};

}  // namespace dorv::desktop
