#pragma once
// A tooltip whose text is worked out only when it is about to show (a file
// read, say), not for every widget that could show one.
#include <QString>
#include <functional>

class QWidget;

namespace dorv::desktop {

// From now on `target` shows `text()` as plain text when a tooltip is asked
// for; an empty text shows none. The filter lives as long as the target.
void set_lazy_tooltip(QWidget* target, std::function<QString()> text);

}  // namespace dorv::desktop
