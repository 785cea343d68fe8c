#pragma once
// A Container's properties: the standard ones, nothing more.
#include "desktop/components/resource_forms/dorv_standard_properties.hpp"

namespace dorv::desktop {

class DorvContainerProperties : public DorvStandardProperties {
  Q_OBJECT

 public:
  explicit DorvContainerProperties(QWidget* parent = nullptr) : DorvStandardProperties(parent) {}
};

}  // namespace dorv::desktop
