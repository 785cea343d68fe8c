#pragma once
// The form bases with a validity flag that a form keeps up to date.
#include <QWidget>

#include "desktop/forms/form_widget.hpp"

namespace dorv::desktop {

class ValidatedWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ValidatedWidget(bool valid = true, QWidget* parent = nullptr) : QWidget(parent), valid(valid) {}
  bool valid;
};

class ValidatedFormWidget : public FormWidget {
  Q_OBJECT

 public:
  explicit ValidatedFormWidget(bool valid = true, QWidget* parent = nullptr) : FormWidget(parent), valid(valid) {}
  bool valid;
};

}  // namespace dorv::desktop
