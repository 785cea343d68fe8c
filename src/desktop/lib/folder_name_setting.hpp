#pragma once
// The preferences behind a form's "Rename folder" box: whether it starts
// ticked, and which property then names the folder.
#include "controller/enums.hpp"
#include "core/json.hpp"

namespace dorv::desktop {

// `project/rename_folder`, true when not set.
bool rename_folder_setting();

// `project/folder_name_field`, stored as the member name ("name", "type").
// The member's number is read too; anything else, or no value, gives `name`.
controller::FolderNameField folder_name_field_setting();

// What a form reports for its rename box: false when unticked, otherwise the
// member name of the preference, which the save operations take as it is.
core::Json rename_folder_choice(bool ticked);

}  // namespace dorv::desktop
