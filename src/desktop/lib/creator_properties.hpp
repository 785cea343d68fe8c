#pragma once
// Who made a new resource: the user named in the preferences.
#include "core/json.hpp"

namespace dorv::desktop {

// {"creator_type": "user", "creator": <username preference, "" when unset>}.
// Callers lay a form's properties over it, so the form's keys win.
core::Json creator_properties_from_settings();

}  // namespace dorv::desktop
