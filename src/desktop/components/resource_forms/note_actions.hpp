#pragma once
// What the desktop does to notes, shared by the node menu, the File Tree and
// the properties editor: the dialogs open here and their Submit writes
// through the controller (create_note, rename_note), so a refusal keeps the
// dialog open with what was typed and says why.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "controller/undo_journal.hpp"

class QWidget;

namespace dorv::desktop {

class FormDialog;

// Opens "New Note" for the resource at `path` (a Container, an Asset, a
// `_notes` folder or a note in one); `made` gets the new note's path.
FormDialog* open_new_note(QWidget* parent, const QString& path, std::function<void(const QString& note)> made);

// What a note change at `path` (a resource, its `_notes` folder or a note)
// may touch, for the undo journal: the resource's files and notes.
std::vector<controller::UndoScope> note_scopes(const std::string& path);

// Opens "Rename Note" for the note file; `renamed` gets its new path.
FormDialog* open_rename_note(QWidget* parent, const QString& note, std::function<void(const QString& note)> renamed);

}  // namespace dorv::desktop
