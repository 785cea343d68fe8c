#pragma once
// Shows one note and edits its content.
#include "desktop/forms/form_dialog.hpp"

namespace dorv::desktop {

class DorvNote;

class NoteDialog : public FormDialog {
  Q_OBJECT

 public:
  explicit NoteDialog(QWidget* parent = nullptr);

  core::Json value() const override;
  void setValue(const core::Json& value);
  DorvNote* noteForm() const { return form_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  DorvNote* form_ = nullptr;
};

}  // namespace dorv::desktop
