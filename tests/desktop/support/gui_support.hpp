#pragma once
// What every GUI test shares: a settings store of its own in a temporary
// folder, and small helpers to drive dialogs.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

#include "desktop/document/project_document.hpp"
#include "desktop/forms/form_dialog.hpp"

namespace dorv::desktop::testing {

// Waits until the reads started on the pool (an open, a Refresh, a subtree
// read again) have arrived and are shown; false when they have not in time.
bool wait_until_read(const ProjectDocument& document, int timeout_ms = 60000);

// Points the application's QSettings at a fresh folder for the object's life
// and names the application as the program does.
class SettingsScope {
 public:
  SettingsScope();
  ~SettingsScope();
  QString path() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

// Runs `action` on the next modal widget that opens (a dialog run with exec),
// once the event loop picks it up.
void whenModalOpens(std::function<void(QWidget*)> action, int timeout_ms = 60000);

// Answers the next message boxes in turn, each by clicking the button with
// the text of its place in `buttons`; their texts go into `texts`.
void answerMessageBoxes(const QStringList& buttons, QStringList* texts = nullptr, int timeout_ms = 60000);

// The first form dialog under `parent` whose form is a `Form`; null when none.
template <class Form>
FormDialog* find_form_dialog(const QObject* parent) {
  for (FormDialog* dialog : parent->findChildren<FormDialog*>()) {
    if (dialog->form<Form>()) return dialog;
  }
  return nullptr;
}

// A temporary project folder.
class TempFolder {
 public:
  TempFolder();
  QString path() const { return dir_.path(); }
  QString file(const QString& relative) const { return dir_.filePath(relative); }
  // Writes text into a file under the folder, making folders on the way.
  void write(const QString& relative, const QByteArray& text) const;
  QByteArray read(const QString& relative) const;
  // Copies the folder `from` (every entry, hidden ones too) to `relative`.
  bool copy(const QString& from, const QString& relative) const;

 private:
  QTemporaryDir dir_;
};

}  // namespace dorv::desktop::testing
