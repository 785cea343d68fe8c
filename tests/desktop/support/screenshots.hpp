#pragma once
// What the screenshot programs share: writing a window to a PNG file and
// waiting for the event loop to bring something about.
#include <QDir>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace dorv::desktop::testing {

// Shows the widget, lets it settle for `settle_ms`, writes OUT/NAME.png and
// prints its path; false (with a line on stderr) when it cannot be written.
bool save_screenshot(QWidget* widget, const QDir& out, const QString& name, int settle_ms = 50);

// Two windows side by side, as one picture.
bool save_side_by_side(QWidget* left, QWidget* right, const QDir& out, const QString& name);

// The window with open pop-up widgets (menus) drawn over it where they
// stand on the screen, as one picture.
bool save_with_popups(QWidget* window, const std::vector<QWidget*>& popups, const QDir& out, const QString& name);

// Runs the event loop until `done` holds or `ms` passed; the last answer.
bool wait_for(const std::function<bool()>& done, int ms);

}  // namespace dorv::desktop::testing
