#include "desktop/lib/folder_name_setting.hpp"

#include <QSettings>

#include "desktop/lib/settings_values.hpp"

namespace dorv::desktop {

bool rename_folder_setting() {
  QSettings settings;
  return settings.value(QStringLiteral("project/rename_folder"), true).toBool();
}

controller::FolderNameField folder_name_field_setting() { return read_folder_name_field(QSettings()); }

core::Json rename_folder_choice(bool ticked) {
  if (!ticked) return false;
  return std::string(controller::enum_name(folder_name_field_setting()));
}

}  // namespace dorv::desktop
