/*
 * Reads the stored preferences anew on each call, so a username saved in between shows up in the
 * next result.
 */
#include "desktop/lib/creator_properties.hpp"

#include "controller/enums.hpp"
#include "desktop/lib/desktop_settings.hpp"

namespace dorv::desktop {

core::Json creator_properties_from_settings() {
  core::Json out = core::Json::object();
  out["creator_type"] = controller::enum_value(controller::CreatorType::user);
  out["creator"] = DesktopSettings::load().username.toStdString();
  return out;
}

}  // namespace dorv::desktop
