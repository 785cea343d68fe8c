// Style classes on widgets: what a toggle leaves in the `cssClass` property,
// and that the style sheet's look follows at once.
#include <QLabel>
#include <QTest>

#include "desktop/lib/css_class.hpp"
#include "desktop/lib/style_sheets.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

// Checks the toggle of a style class from two sides. The table-driven test puts a starting value
// into the `cssClass` property, toggles "selected" and compares the resulting list. The other test
// shows a styled label and reads one background pixel before the toggle, after it and after its
// reversal, which proves that the style is applied again without any further call.
class CssClassTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void toggle_data() {
    QTest::addColumn<QVariant>("current");
    QTest::addColumn<bool>("add");
    QTest::addColumn<QStringList>("expected");
    // An invalid QVariant stands for a label that never had the property.
    QTest::newRow("absent, added") << QVariant() << true << QStringList{"selected"};
    QTest::newRow("absent, removed") << QVariant() << false << QStringList{};
    QTest::newRow("single, added") << QVariant(QStringLiteral("container")) << true
                                   << QStringList{"container", "selected"};
    QTest::newRow("single, removed") << QVariant(QStringLiteral("selected")) << false << QStringList{};
    QTest::newRow("list holding it, added once")
        << QVariant(QStringList{"container", "selected"}) << true << QStringList{"container", "selected"};
    QTest::newRow("list, removed") << QVariant(QStringList{"container", "selected"}) << false
                                   << QStringList{"container"};
    // A removal takes out one occurrence only, so the class still counts as present afterwards.
    QTest::newRow("twice in the list, first removed")
        << QVariant(QStringList{"selected", "a", "selected"}) << false << QStringList{"a", "selected"};
  }
  void toggle() {
    QFETCH(QVariant, current);
    QFETCH(bool, add);
    QFETCH(QStringList, expected);
    QLabel label;
    label.setProperty("cssClass", current);
    toggle_widget_css_class(&label, QStringLiteral("selected"), add);
    // toStringList() turns a single string into a list of one and a missing property into an empty
    // list, so the row passes whichever form the toggle stores.
    QCOMPARE(label.property("cssClass").toStringList(), expected);
    QCOMPARE(hasCssClass(&label, QStringLiteral("selected")), expected.contains(QStringLiteral("selected")));
  }

  // The project tree's style colours a selected label; the toggle re-applies it.
  void look_follows_the_toggle() {
    QWidget window;
    window.setStyleSheet(project_tree_style_sheet());
    auto* label = new QLabel(QStringLiteral("run"), &window);
    setCssClass(label, QStringLiteral("asset"));
    window.show();
    // The label has to be polished and shown before its pixels mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Above the text's lower-case letters, inside the rounded corners: background only.
    const QPoint spot(label->width() / 2, 2);
    const QColor plain = label->grab().toImage().pixelColor(spot);
    toggle_widget_css_class(label, QStringLiteral("selected"));
    // The selected background from the project tree's style sheet; a new colour there needs a
    // change here. No event loop runs between toggle and grab, so the look must follow at once.
    QCOMPARE(label->grab().toImage().pixelColor(spot), QColor(0xc2, 0xd6, 0xe9));
    toggle_widget_css_class(label, QStringLiteral("selected"), false);
    QCOMPARE(label->grab().toImage().pixelColor(spot), plain);
  }
};

QTEST_MAIN(CssClassTest)
#include "css_class_test.moc"
