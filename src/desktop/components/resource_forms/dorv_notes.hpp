#pragma once
// A `_notes` folder's notes as a list, with New Note, Rename and Delete; the
// changes go through the controller (note_actions.hpp) and are announced.
#include <QString>
#include <QWidget>

#include "desktop/lib/message.hpp"

class QListWidget;
class QPushButton;

namespace dorv::desktop {

class DorvNotes : public QWidget {
  Q_OBJECT

 public:
  explicit DorvNotes(QWidget* parent = nullptr);

  // Lists the notes of the folder (file names, sorted); empty shows none.
  void setFolder(const QString& notes_folder);
  QString folder() const { return folder_; }
  // Compact: a short list, hidden while there are no notes (below a form).
  void setCompact(bool compact);
  // The selected note's path; empty when none is.
  QString selectedNote() const;

  QListWidget* list() const { return list_; }
  QPushButton* newButton() const { return new_; }
  QPushButton* renameButton() const { return rename_; }
  QPushButton* deleteButton() const { return delete_; }

 public slots:
  void newNote();
  void renameNote();
  // Moves the selected note to the trash.
  void deleteNote();

 signals:
  // A note was made, renamed (its new path) or deleted.
  void notesChanged(const QString& note);
  void message(const dorv::desktop::Message& message);

 private:
  void update_buttons();

  QString folder_;
  bool compact_ = false;
  QListWidget* list_ = nullptr;
  QPushButton* new_ = nullptr;
  QPushButton* rename_ = nullptr;
  QPushButton* delete_ = nullptr;
};

}  // namespace dorv::desktop
