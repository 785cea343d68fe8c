#pragma once
// A form with two ways of editing many resources at once: Edit changes what
// they hold, Set replaces it. A slider picks the mode; each mode has a frame.
#include <QFrame>
#include <map>

#include "desktop/forms/edit_modes.hpp"
#include "desktop/forms/form_widget.hpp"

class QSlider;
class QStackedLayout;

namespace dorv::desktop {

class BulkEditFormWidget : public FormWidget {
  Q_OBJECT

 public:
  explicit BulkEditFormWidget(EditModes init_mode = EditModes::edit, QWidget* parent = nullptr);

  EditModes editMode() const { return mode_; }
  // Throws core::ValueError "Invalid EditMode." for anything but edit or set.
  void setEditMode(EditModes mode);
  // The frames of the two modes; subclasses give each a layout.
  const std::map<EditModes, QFrame*>& modeFrames() const { return frames_; }
  QFrame* editFrame() const { return frames_.at(EditModes::edit); }
  QFrame* setFrame() const { return frames_.at(EditModes::set); }
  QSlider* modeSlider() const { return slider_; }

  // The slider position of a mode: edit 0, set 1.
  static int modeValue(EditModes mode) { return mode == EditModes::set ? 1 : 0; }

 public slots:
  void updateMode(int slider_value);

 signals:
  void editModeChanged(dorv::desktop::EditModes mode);

 private:
  EditModes mode_ = EditModes::edit;
  std::map<EditModes, QFrame*> frames_;
  QSlider* slider_ = nullptr;
  QStackedLayout* stack_ = nullptr;
};

}  // namespace dorv::desktop
