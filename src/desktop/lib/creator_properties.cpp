#include "desktop/lib/creator_properties.hpp"

#include <QSettings>

#include "controller/enums.hpp"

namespace dorv::desktop {

core::Json creator_properties_from_settings() {
  core::Json out = core::Json::object();
  out["creator_type"] = controller::enum_value(controller::CreatorType::user);
  out["creator"] = QSettings().value(QStringLiteral("username"), QString()).toString().toStdString();
  return out;
}

}  // namespace dorv::desktop
