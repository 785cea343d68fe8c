/*
 * Lists the files of one notes folder and lets the user make, rename or delete them. setFolder()
 * reads the names from disk, and update_buttons() then matches the buttons to the folder and the
 * selection. The list is not refilled after a change: notesChanged goes out, and the new state
 * shows once setFolder() is called again.
 */
#include "desktop/components/resource_forms/dorv_notes.hpp"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "controller/resource_ops/notes.hpp"
#include "desktop/components/resource_forms/note_actions.hpp"
#include "desktop/lib/undo_session.hpp"

namespace dorv::desktop {

DorvNotes::DorvNotes(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget;
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  new_ = new QPushButton(QStringLiteral("New Note..."));
  rename_ = new QPushButton(QStringLiteral("Rename..."));
  delete_ = new QPushButton(QStringLiteral("Delete"));
  delete_->setToolTip(QStringLiteral("Moves the note to the trash."));
  for (QPushButton* button : {new_, rename_, delete_}) buttons->addWidget(button);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(new_, &QPushButton::clicked, this, &DorvNotes::newNote);
  connect(rename_, &QPushButton::clicked, this, &DorvNotes::renameNote);
  connect(delete_, &QPushButton::clicked, this, &DorvNotes::deleteNote);
  connect(list_, &QListWidget::itemSelectionChanged, this, &DorvNotes::update_buttons);
  update_buttons();
}

void DorvNotes::setFolder(const QString& notes_folder) {
  folder_ = notes_folder;
  list_->clear();
  // An empty path must not reach QDir, which would take it as the current directory and list
  // unrelated files.
  if (!folder_.isEmpty()) {
    // Files only, hidden ones too: every file in the folder is a note.
    const QStringList names =
        QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) list_->addItem(name);
  }
  // Needed even when the selection did not change: the folder decides "New Note..." and the row
  // count decides whether a compact list shows.
  update_buttons();
}

QString DorvNotes::selectedNote() const {
  const QListWidgetItem* item = list_->currentItem();
  // A list can keep a current item that is no longer selected; without this test Rename and Delete
  // would act on a note that is not highlighted.
  if (item == nullptr || !item->isSelected()) return {};
  return QDir(folder_).filePath(item->text());
}

void DorvNotes::setCompact(bool compact) {
  compact_ = compact;
  // Room for about four lines: a font height of 16 gives 4 * 16 + 8 = 72 pixels. QWIDGETSIZE_MAX
  // lifts the limit again.
  list_->setMaximumHeight(compact ? 4 * list_->fontMetrics().height() + 8 : QWIDGETSIZE_MAX);
  update_buttons();
}

void DorvNotes::update_buttons() {
  list_->setVisible(!compact_ || list_->count() > 0);
  new_->setEnabled(!folder_.isEmpty());
  const bool chosen = !selectedNote().isEmpty();
  rename_->setEnabled(chosen);
  delete_->setEnabled(chosen);
}

void DorvNotes::newNote() {
  if (folder_.isEmpty()) return;
  open_new_note(this, folder_, [this](const QString& note) { emit notesChanged(note); });
}

void DorvNotes::renameNote() {
  const QString note = selectedNote();
  if (note.isEmpty()) return;
  open_rename_note(this, note, [this](const QString& renamed) { emit notesChanged(renamed); });
}

void DorvNotes::deleteNote() {
  const QString note = selectedNote();
  if (note.isEmpty()) return;
  try {
    recorded(QStringLiteral("Delete note %1").arg(QFileInfo(note).fileName()), note_scopes(note.toStdString()),
             [&] { controller::delete_note(note.toStdString()); });
  } catch (const std::exception& error) {
    // A failed delete ends here as a message, without notesChanged, so listeners are not told of a
    // change.
    emit message(Message::error(QString::fromUtf8(error.what()), error));
    return;
  }
  // The path sent is the one the note had before the delete.
  emit notesChanged(note);
}

}  // namespace dorv::desktop
