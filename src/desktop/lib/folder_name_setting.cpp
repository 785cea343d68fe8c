/*
 * Reads the folder-renaming preferences from QSettings on each call and turns the stored text into
 * enumeration members or JSON.
 */
#include "desktop/lib/folder_name_setting.hpp"

#include <QSettings>

namespace dorv::desktop {

bool rename_folder_setting() {
  QSettings settings;
  return settings.value(QStringLiteral("project/rename_folder"), true).toBool();
}

controller::FolderNameField folder_name_field_setting() {
  QSettings settings;
  const QString stored = settings.value(QStringLiteral("project/folder_name_field")).toString().trimmed();
  // Member names are tried before numbers. A stored "1" is no member name, so it falls through to
  // the numeric lookup below.
  if (auto member = controller::enum_from_name<controller::FolderNameField>(stored.toStdString())) return *member;
  bool is_number = false;
  const int number = stored.toInt(&is_number);
  if (is_number) {
    if (auto member = controller::enum_from_value<controller::FolderNameField>(number)) return *member;
  }
  return controller::FolderNameField::name;
}

core::Json rename_folder_choice(bool ticked) {
  if (!ticked) return false;
  return std::string(controller::enum_name(folder_name_field_setting()));
}

}  // namespace dorv::desktop
