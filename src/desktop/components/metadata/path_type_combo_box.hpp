#pragma once
// How a file path is stored: "Root", "Relative", "Absolute"; a new box is at "Root".
#include <QComboBox>
#include <string_view>

#include "controller/enums.hpp"

namespace dorv::desktop {

class PathTypeComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit PathTypeComboBox(QWidget* parent = nullptr);
  controller::PathType currentType() const;
  void setCurrentType(controller::PathType type);
};

// An enumeration value as the boxes show it: first letter in upper case.
QString capitalized(std::string_view value);

}  // namespace dorv::desktop
