#pragma once
// The preferences window; Submit writes every preference, Cancel nothing.
#include "desktop/forms/form_dialog.hpp"

namespace dorv::desktop {

class SettingsWidget;

class SettingsDialog : public FormDialog {
  Q_OBJECT

 public:
  explicit SettingsDialog(QWidget* parent = nullptr);
  core::Json value() const override;
  SettingsWidget* settings_widget() const { return widget_; }

  // Writes the value into the store, in the widget's key order.
  void save() const;

 private:
  SettingsWidget* widget_;
};

}  // namespace dorv::desktop
