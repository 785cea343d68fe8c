#pragma once
// The preference `project/move_assets`: what to do with an Asset's data file.
#include "controller/enums.hpp"

namespace dorv::desktop {

// Stored as the member name ("false", "move", "copy"). An older store may hold
// a boolean: true reads as move, false as false. Anything else reads as copy;
// `when_absent` when the key is not set.
controller::MoveAssetFile move_assets_setting(controller::MoveAssetFile when_absent = controller::MoveAssetFile::false_);

}  // namespace dorv::desktop
