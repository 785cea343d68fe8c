#pragma once
// The editing modes of forms; only `edit` and `set` are modes of a bulk editor.
#include <QString>

namespace dorv::desktop {

enum class EditModes { set, edit, add, remove };

// The member's value text: "set", "edit", "add", "remove".
inline QString edit_mode_value(EditModes mode) {
  switch (mode) {
    case EditModes::set: return QStringLiteral("set");
    case EditModes::edit: return QStringLiteral("edit");
    case EditModes::add: return QStringLiteral("add");
    case EditModes::remove: return QStringLiteral("remove");
  }
  return {};
}

}  // namespace dorv::desktop
