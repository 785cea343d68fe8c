#pragma once
// A note to be made, or a note's new name: its file name (".md" added when it
// has none) and, for a new note, its text.
#include "desktop/forms/form_widget.hpp"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace dorv::desktop {

class DorvNewNote : public FormWidget {
  Q_OBJECT

 public:
  // Without `with_content` only the name is asked (a rename).
  explicit DorvNewNote(bool with_content = true, QWidget* parent = nullptr);

  // {"title": the name as typed, trimmed, "content"} (no content without it).
  // core::ValueError "A note needs a file name." for an empty name.
  core::Json value() const override;
  void setValue(const core::Json& value) override;

  // Says where the note goes: "In {folder}".
  void setFolder(const QString& folder);
  QLabel* folderLabel() const { return folder_; }

  QLineEdit* nameField() const { return name_; }
  QPlainTextEdit* contentBox() const { return content_; }

 private:
  QLabel* folder_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPlainTextEdit* content_ = nullptr;
};

}  // namespace dorv::desktop
