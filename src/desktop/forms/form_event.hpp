#pragma once
// What a form tells the editor around it, such as a script row removed.
#include <QString>

#include "core/json.hpp"

namespace dorv::desktop {

struct FormEvent {
  QString name;
  core::Json data = core::Json::object();
};

}  // namespace dorv::desktop
