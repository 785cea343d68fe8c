/*
 * Renders widgets to pixmaps and saves them as PNG files, printing each path written so a caller
 * can collect them. Windows are shown and the event loop runs briefly before grabbing, so that
 * pending layout and painting are done. Composite pictures are painted from separate grabs and go
 * through the same writer.
 */
#include "support/screenshots.hpp"

#include <QColor>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace dorv::desktop::testing {

namespace {

bool write_png(const QPixmap& picture, const QDir& out, const QString& name) {
  const QString file = out.filePath(name + QStringLiteral(".png"));
  if (!picture.save(file)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

}  // namespace

bool save_screenshot(QWidget* widget, const QDir& out, const QString& name, int settle_ms) {
  widget->show();
  QTest::qWait(settle_ms);
  return write_png(widget->grab(), out, name);
}

bool save_side_by_side(QWidget* left, QWidget* right, const QDir& out, const QString& name) {
  left->show();
  right->show();
  QTest::qWait(50);
  const QPixmap a = left->grab();
  const QPixmap b = right->grab();
  // Ten pixels separate the two: widths 300 and 200 give a picture 510 wide, with the right one
  // starting at 310.
  QPixmap both(a.width() + b.width() + 10, std::max(a.height(), b.height()));
  // A new pixmap's content is undefined, so the gap and the space below the shorter window need a
  // fill.
  both.fill(QColor(0x60, 0x60, 0x60));
  QPainter painter(&both);
  painter.drawPixmap(0, 0, a);
  painter.drawPixmap(a.width() + 10, 0, b);
  painter.end();
  return write_png(both, out, name);
}

bool save_with_popups(QWidget* window, const std::vector<QWidget*>& popups, const QDir& out, const QString& name) {
  window->show();
  QTest::qWait(50);
  QPixmap picture = window->grab();
  QPainter painter(&picture);
  const QPoint origin = window->mapToGlobal(QPoint(0, 0));
  for (QWidget* popup : popups) {
    const QPixmap shown = popup->grab();
    // Screen position turned into window position: a menu at (130, 80) over a window at (100, 50)
    // is drawn at (30, 30).
    const QPoint at = popup->mapToGlobal(QPoint(0, 0)) - origin;
    painter.drawPixmap(at, shown);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height, hence
    // the shrinking.
    painter.drawRect(QRect(at, shown.size()).adjusted(0, 0, -1, -1));
  }
  painter.end();
  return write_png(picture, out, name);
}

bool wait_for(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QTest::qWait(20);
  // Asked once more, so a condition met during the last wait still counts; `done` must therefore
  // bear repeated calls.
  return done();
}

}  // namespace dorv::desktop::testing
