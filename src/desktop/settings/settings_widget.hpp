#pragma once
// Every preference but the project root, in three tabs: "General",
// "Project" and "Analysis". The value maps each settings key to its value,
// enumerations by member name.
#include "desktop/forms/form_widget.hpp"

namespace dorv::desktop {

class SettingsWidget : public FormWidget {
  Q_OBJECT

 public:
  // Reads every control's starting value from the store.
  explicit SettingsWidget(QWidget* parent = nullptr);

  core::Json value() const override;
  void setValue(const core::Json& value) override;
};

}  // namespace dorv::desktop
