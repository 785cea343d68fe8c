/*
 * Keeps a form's controls in a list by name, which addCtrl fills, ctrl searches and clear walks; a
 * name added twice keeps its place and gets the new control, so names stay unique.
 */
#include "desktop/forms/form_widget.hpp"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace dorv::desktop {

FormWidget::FormWidget(QWidget* parent) : QWidget(parent) {}

// An unknown name gives null, which the typed ctrl<T> passes on through qobject_cast, so one null
// test covers both a missing name and a control of another class.
QWidget* FormWidget::ctrl(const QString& name) const {
  for (const auto& [key, control] : ctrls_) {
    if (key == name) return control;
  }
  return nullptr;
}

void FormWidget::addCtrl(const QString& name, QWidget* control) {
  for (auto& [key, existing] : ctrls_) {
    if (key == name) {
      existing = control;
      return;
    }
  }
  ctrls_.emplace_back(name, control);
}

void FormWidget::clear() {
  // The plain and rich text editors are unrelated classes, so each needs its own cast. A control
  // of another type, such as a spin box, keeps its contents.
  for (const auto& [name, control] : ctrls_) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
      line->clear();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
      plain->setPlainText(QString());
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
      rich->setPlainText(QString());
    }
  }
}

}  // namespace dorv::desktop
