/*
 * Gives a widget a tooltip whose text is computed when it is about to show. An event filter on the
 * widget catches the tooltip event, calls the stored function and shows its result.
 */
#include "desktop/lib/lazy_tooltip.hpp"

#include <QEvent>
#include <QHelpEvent>
#include <QObject>
#include <QToolTip>
#include <QWidget>

#include "desktop/lib/plain_text.hpp"

namespace dorv::desktop {

namespace {

class LazyTooltip final : public QObject {
 public:
  LazyTooltip(QWidget* target, std::function<QString()> text) : QObject(target), text_(std::move(text)) {
    target->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    const QString text = text_();
    // Qt offers an ignored tooltip event to the parent widget next, so an empty text lets the
    // parent's tooltip appear.
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plain_tooltip(text),
                         static_cast<QWidget*>(watched));
    }
    return true;
  }

 private:
  std::function<QString()> text_;
};

}  // namespace

// The target, which must not be null, owns the filter as its parent and deletes it.
void set_lazy_tooltip(QWidget* target, std::function<QString()> text) { new LazyTooltip(target, std::move(text)); }

}  // namespace dorv::desktop
