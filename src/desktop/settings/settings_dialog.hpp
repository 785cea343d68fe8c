#pragma once
// The preferences window, "Dorv Desktop | Preferences" (SettingsWidget):
// Submit writes every preference it shows, Cancel nothing.
#include <QString>
#include <memory>
#include <optional>

#include "desktop/forms/form_dialog.hpp"

namespace dorv::desktop {

// `root` is where the executable choosers start.
std::unique_ptr<FormDialog> settings_dialog(QWidget* parent = nullptr,
                                            const std::optional<QString>& root = std::nullopt);

}  // namespace dorv::desktop
