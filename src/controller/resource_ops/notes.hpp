#pragma once
// Writing a resource's notes: new ones, renames, deletions. Every write of a
// note file the desktop makes goes through these functions and save_note.
#include <string>

namespace dorv::controller {

// The file name a note title gives: the title as typed, with ".md" added
// when it has no extension ("field log" gives "field log.md") and does not
// begin with a dot.
std::string note_file_name(const std::string& title);

// Why `name` can not be a note's file name, or empty when it can: empty, "."
// or "..", a separator or a character the platform refuses, white space at
// either end, a leading dot (a hidden file).
std::string note_name_problem(const std::string& name);

// The `_notes` folder a path's new notes go to: a Container's or an Asset's
// own, a `_notes` folder itself, or the folder of a note. DorvError "{path}
// is not a Container, an Asset or a note." for any other path.
std::string notes_folder_for(const std::string& path);

// Writes a new note `note_file_name(title)` into the notes folder of
// `resource` (made when missing) and returns its path. Refused before
// anything is written, naming the file: an invalid name, a name that exists.
std::string create_note(const std::string& resource, const std::string& title, const std::string& content);

// Gives the note file `note` the name `note_file_name(title)` in its folder
// and returns the new path; refused as create_note refuses. The same name
// changes nothing.
std::string rename_note(const std::string& note, const std::string& title);

// Moves the note file to the trash (move_to_trash).
void delete_note(const std::string& note);

}  // namespace dorv::controller
