#pragma once
// What may become part of a project, checked before anything is written: a
// resource made where the loader would never read it, or a project file taken
// as an Asset's data file, breaks or hides part of the project.
#include <string>

namespace dorv::controller {

// A folder about to become a Container or an Asset. DorvError "{folder}:
// {rule}" when the loader would not read it: a reserved name (an object file,
// "_scripts.json", "_notes", ".dorv") or a name beginning with '.' inside a
// resource folder, or a place inside an Asset.
void refuse_unloadable_folder(const std::string& folder);

// An Asset's data file. DorvError "{file}: {rule}" for an object file, a
// "_scripts.json", a "_notes" folder or a note in one.
void refuse_project_file_as_data(const std::string& file);

}  // namespace dorv::controller
