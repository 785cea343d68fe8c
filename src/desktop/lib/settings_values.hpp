#pragma once
// Reading preferences that need more than QSettings::value: enumerations are
// stored by member name, and older stores hold a boolean move choice.
#include <QSettings>
#include <QString>

#include "controller/enums.hpp"

namespace dorv::desktop {

// `project/move_assets`: a member name gives that member; an older boolean
// gives `move` (true) or `false`; anything else `copy`. Absent: `when_absent`.
controller::MoveAssetFile read_move_assets(const QSettings& settings,
                                           controller::MoveAssetFile when_absent = controller::MoveAssetFile::false_);

// `project/folder_name_field`, `name` when absent or not a member name.
controller::FolderNameField read_folder_name_field(const QSettings& settings);

// An enumeration member as it is stored.
template <typename E>
QString stored_name(E member) {
  const auto name = controller::enum_name(member);
  return QString::fromUtf8(name.data(), static_cast<int>(name.size()));
}

}  // namespace dorv::desktop
