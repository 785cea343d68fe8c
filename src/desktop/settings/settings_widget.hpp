#pragma once
// Every preference but the project root, in three tabs: "General",
// "Project" and "Analysis". The value maps each settings key to its value,
// enumerations by member name.
#include <QString>
#include <optional>

#include "desktop/forms/form_widget.hpp"
#include "desktop/lib/desktop_settings.hpp"

namespace dorv::desktop {

class SettingsWidget : public FormWidget {
  Q_OBJECT

 public:
  // Reads every control's starting value from the store; `root` is where the
  // executable choosers start.
  explicit SettingsWidget(const std::optional<QString>& root = std::nullopt, QWidget* parent = nullptr);

  core::Json value() const override;
  void setValue(const core::Json& value) override;

  // The stored preferences with the controls' values laid over them.
  DesktopSettings preferences() const;
  void setPreferences(const DesktopSettings& settings);
};

}  // namespace dorv::desktop
