/*
 * Turns stored preference text into enumeration members, with a fallback for text that names none.
 */
#include "desktop/lib/settings_values.hpp"

namespace dorv::desktop {

controller::MoveAssetFile read_move_assets(const QSettings& settings, controller::MoveAssetFile when_absent) {
  const QVariant stored = settings.value(QStringLiteral("project/move_assets"));
  if (!stored.isValid()) return when_absent;
  const QString text = stored.toString();
  if (auto member = controller::enum_from_name<controller::MoveAssetFile>(text.toStdString())) return *member;
  // The member name "false" and the boolean false read alike; only true is left.
  if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) return controller::MoveAssetFile::move;
  // Reached by a stored value that is neither a member name nor true, for example "yes";
  // `when_absent` is for a missing key alone.
  return controller::MoveAssetFile::copy;
}

// A missing key reads as empty text, which takes the same fallback as an unknown name.
controller::FolderNameField read_folder_name_field(const QSettings& settings) {
  const QString text = settings.value(QStringLiteral("project/folder_name_field")).toString();
  return controller::enum_from_name<controller::FolderNameField>(text.toStdString())
      .value_or(controller::FolderNameField::name);
}

}  // namespace dorv::desktop
