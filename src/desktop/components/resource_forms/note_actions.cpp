/*
 * Opens the note dialogs and gives each a submit action that runs the controller's write inside
 * recorded(), under the scopes from note_scopes, and then passes the resulting path to the
 * caller's callback. The actions run after the opener has returned, so they hold their own copies
 * of the path and callback.
 */
#include "desktop/components/resource_forms/note_actions.hpp"

#include <QFileInfo>
#include <QPointer>

#include "controller/paths.hpp"
#include "controller/resource_ops/notes.hpp"
#include "desktop/components/resource_forms/dorv_new_note.hpp"
#include "desktop/components/resource_forms/resource_dialogs.hpp"
#include "desktop/lib/undo_session.hpp"

namespace dorv::desktop {

namespace {

// Ownership passes from the unique_ptr to Qt here: release() without WA_DeleteOnClose would leave
// a closed dialog in memory. show() does not block, and the returned pointer dangles once the
// dialog has been closed and deleted.
FormDialog* show_dialog(std::unique_ptr<FormDialog> owned) {
  FormDialog* dialog = owned.release();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  return dialog;
}

}  // namespace

// A note, its `_notes` folder and its resource lead to the same scopes, because the path is first
// mapped to the notes folder and then one level up.
std::vector<controller::UndoScope> note_scopes(const std::string& path) {
  return save_scopes(controller::parent_path(controller::notes_folder_for(path)));
}

FormDialog* open_new_note(QWidget* parent, const QString& path, std::function<void(const QString&)> made) {
  auto dialog = new_note_dialog(parent);
  const std::string resource = path.toStdString();
  try {
    dialog->form<DorvNewNote>()->setFolder(QString::fromStdString(controller::notes_folder_for(resource)));
  } catch (const std::exception&) {
    // No notes folder to name: Submit says why.
  }
  dialog->setSubmitAction([resource, made = std::move(made)](FormDialog& submitted) {
    const core::Json value = submitted.value();
    const std::string title = value.value("title", std::string());
    const std::string note = recorded(QStringLiteral("New note %1").arg(QString::fromStdString(title)),
                                      note_scopes(resource), [&] {
                                        return controller::create_note(resource, title,
                                                                       value.value("content", std::string()));
                                      });
    // Reached only when the write has returned; an exception skips it. An empty callback is
    // allowed.
    if (made) made(QString::fromStdString(note));
  });
  return show_dialog(std::move(dialog));
}

FormDialog* open_rename_note(QWidget* parent, const QString& note, std::function<void(const QString&)> renamed) {
  auto dialog = rename_note_dialog(QFileInfo(note).fileName(), parent);
  const std::string path = note.toStdString();
  // `path` stays the name from before the rename, so a second Submit after a refusal still
  // addresses the same note.
  dialog->setSubmitAction([path, renamed = std::move(renamed)](FormDialog& submitted) {
    const std::string now =
        recorded(QStringLiteral("Rename note %1").arg(QFileInfo(QString::fromStdString(path)).fileName()),
                 note_scopes(path),
                 [&] { return controller::rename_note(path, submitted.value().value("title", std::string())); });
    if (renamed) renamed(QString::fromStdString(now));
  });
  return show_dialog(std::move(dialog));
}

}  // namespace dorv::desktop
