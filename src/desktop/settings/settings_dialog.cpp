#include "desktop/settings/settings_dialog.hpp"

#include <QSettings>
#include <QVBoxLayout>

#include "desktop/settings/settings_widget.hpp"

namespace dorv::desktop {

SettingsDialog::SettingsDialog(QWidget* parent) : FormDialog(parent) {
  setWindowTitle(QStringLiteral("Dorv Desktop | Preferences"));
  setGeometry(100, 100, 600, 400);
  widget_ = new SettingsWidget;
  form()->addWidget(widget_);
  connect(this, &QDialog::accepted, this, [this] { save(); });
}

core::Json SettingsDialog::value() const { return widget_->value(); }

void SettingsDialog::save() const {
  QSettings settings;
  const core::Json values = value();
  for (const auto& [key, value] : values.items()) {
    const QString name = QString::fromStdString(key);
    if (value.is_boolean()) {
      settings.setValue(name, value.get<bool>());
    } else {
      settings.setValue(name, QString::fromStdString(value.get<std::string>()));
    }
  }
}

}  // namespace dorv::desktop
