// The built-in icons: every name the project tree asks for draws something.
#include <QImage>
#include <QTest>

#include "desktop/lib/icons.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

// Renders each icon name in a fixed list and counts the pixels that are not fully transparent, and
// checks that an unknown name gives a null icon.
class IconsTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void everyIconDraws() {
    for (const char* name : {"sync", "plus-circle", "pen", "code", "eye", "eye-slash", "running"}) {
      const QIcon drawn = icon(QString::fromLatin1(name));
      QVERIFY2(!drawn.isNull(), name);
      const QImage image = drawn.pixmap(24, 24).toImage();
      int painted = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
      }
      // An icon can be non-null and still paint nothing. More than 20 pixels, out of 576 at 24 by
      // 24, rules that out.
      QVERIFY2(painted > 20, name);
    }
  }

  void anUnknownNameGivesANullIcon() { QVERIFY(icon(QStringLiteral("no-such-icon")).isNull()); }
};

QTEST_MAIN(IconsTest)
#include "icons_test.moc"
