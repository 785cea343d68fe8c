/*
 * Reads the preference for moving assets, accepting member names as well as booleans, whether
 * stored as such or as text.
 */
#include "desktop/lib/move_assets_setting.hpp"

#include <QSettings>

namespace dorv::desktop {

using controller::MoveAssetFile;

MoveAssetFile move_assets_setting(MoveAssetFile when_absent) {
  const QSettings settings;
  const QString key = QStringLiteral("project/move_assets");
  // A missing key is the caller's choice, while a present but unusable value ends at copy below.
  if (!settings.contains(key)) return when_absent;
  const QVariant stored = settings.value(key);
  if (stored.typeId() == QMetaType::Bool) return stored.toBool() ? MoveAssetFile::move : MoveAssetFile::false_;
  if (stored.typeId() == QMetaType::QString) {
    const QString text = stored.toString();
    // Member names match first; "TRUE" is then caught by the case-insensitive comparison and reads
    // as move.
    if (auto member = controller::enum_from_name<MoveAssetFile>(text.toStdString())) return *member;
    // Text-based stores give back an older boolean as its text.
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) return MoveAssetFile::move;
    if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0) return MoveAssetFile::false_;
  }
  return MoveAssetFile::copy;
}

}  // namespace dorv::desktop
