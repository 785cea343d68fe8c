#include "desktop/lib/click_handler.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <stdexcept>

namespace dorv::desktop {

ClickHandler::ClickHandler(QWidget* target) : QObject(target) {
  if (target == nullptr) throw std::invalid_argument("Target does not have mousePressEvent attribute.");
  set_target(target);
}

void ClickHandler::set_target(QWidget* target) {
  if (target_ != nullptr) throw std::runtime_error("Target already set.");
  // Every widget has the three mouse entry points; only a missing widget lacks them.
  if (target == nullptr) throw std::invalid_argument("Target does not have mousePressEvent attribute.");
  target_ = target;
  target->installEventFilter(this);
}

bool ClickHandler::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      double_clicked_ = false;
      return true;
    case QEvent::MouseButtonDblClick:
      double_clicked_ = true;
      return true;
    case QEvent::MouseButtonRelease: {
      auto* release = static_cast<QMouseEvent*>(event);
      if (double_clicked_) {
        run(dbl_click_, *release);
        return true;
      }
      // The delivered event is gone when the timer fires; its button and
      // position stay readable in the copy.
      std::shared_ptr<QMouseEvent> copy(release->clone());
      QTimer::singleShot(QApplication::doubleClickInterval(), this, [this, copy] { decide_single_click(*copy); });
      return true;
    }
    default:
      return false;
  }
}

void ClickHandler::decide_single_click(QMouseEvent& release) {
  if (double_clicked_) return;
  // Ctrl- and Alt-clicks count when the key is still held now, so handlers
  // see the modifiers of this moment rather than those of the release.
  release.setModifiers(QApplication::keyboardModifiers());
  if (release.button() == Qt::LeftButton) {
    run(left_click_, release);
  } else if (release.button() == Qt::RightButton) {
    run(right_click_, release);
  }
  run(click_, release);
}

void ClickHandler::run(const std::vector<ClickCallback>& callbacks, QMouseEvent& event) {
  // A copy: a callback may register or remove callbacks while the list runs.
  const std::vector<ClickCallback> current = callbacks;
  for (const auto& callback : current) callback(event, target_);
}

}  // namespace dorv::desktop
