/*
 * Keeps a slider, a stack of two frames and a mode value in step. A caller reaches setEditMode
 * directly and a moved slider reaches it through updateMode, so the range check and the change
 * signal sit in one place. The constructor leaves both frames empty for subclasses to fill.
 */
#include "desktop/forms/bulk_edit_form_widget.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/errors.hpp"

namespace dorv::desktop {

BulkEditFormWidget::BulkEditFormWidget(EditModes init_mode, QWidget* parent) : FormWidget(parent) {
  auto* main = new QVBoxLayout(this);
  auto* switcher = new QHBoxLayout;
  switcher->setAlignment(Qt::AlignCenter);
  slider_ = new QSlider(Qt::Horizontal);
  slider_->setMinimum(0);
  slider_->setMaximum(1);
  slider_->setTickInterval(1);
  slider_->setTickPosition(QSlider::NoTicks);
  slider_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  switcher->addWidget(new QLabel(tr("Edit")));
  switcher->addWidget(slider_);
  switcher->addWidget(new QLabel(tr("Set")));
  main->addLayout(switcher);

  stack_ = new QStackedLayout;
  // Stack indexes follow the order of addWidget, so edit must go in first: modeValue gives 0 for
  // edit and 1 for set, and that number serves as stack index and slider position alike.
  frames_[EditModes::edit] = new QFrame;
  frames_[EditModes::set] = new QFrame;
  stack_->addWidget(frames_[EditModes::edit]);
  stack_->addWidget(frames_[EditModes::set]);
  main->addLayout(stack_);

  connect(slider_, &QSlider::valueChanged, this, &BulkEditFormWidget::updateMode);
  setEditMode(init_mode);
}

void BulkEditFormWidget::setEditMode(EditModes mode) {
  if (mode != EditModes::edit && mode != EditModes::set) throw core::ValueError("Invalid EditMode.");
  // Compared before mode_ is overwritten. Going from edit to set, the slider's move to 1 re-enters
  // here through updateMode, finds the mode already stored and emits nothing, so listeners hear of
  // the change once.
  const bool changed = mode != mode_;
  mode_ = mode;
  const int position = modeValue(mode);
  // Moving the slider to where it already is emits nothing, so this does not repeat.
  slider_->setValue(position);
  stack_->setCurrentIndex(position);
  if (changed) emit editModeChanged(mode);
}

void BulkEditFormWidget::updateMode(int slider_value) {
  setEditMode(slider_value == 1 ? EditModes::set : EditModes::edit);
}

}  // namespace dorv::desktop
