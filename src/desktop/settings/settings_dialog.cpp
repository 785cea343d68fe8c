/*
 * Puts a new preferences form in a fixed dialog and ties saving to its acceptance.
 */
#include "desktop/settings/settings_dialog.hpp"

#include "desktop/settings/settings_widget.hpp"

namespace dorv::desktop {

std::unique_ptr<FormDialog> settings_dialog(QWidget* parent, const std::optional<QString>& root) {
  auto* form = new SettingsWidget(root);
  auto dialog = std::make_unique<FormDialog>(form, QStringLiteral("Dorv Desktop | Preferences"),
                                             QRect(100, 100, 600, 400), FormDialog::Fit::fixed, parent);
  // With the form as context, the connection ends when the form is destroyed, so the captured
  // pointer is not used afterwards.
  QObject::connect(dialog.get(), &QDialog::accepted, form, [form] { form->preferences().save_preferences(); });
  return dialog;
}

}  // namespace dorv::desktop
