// The file selector: what it shows, typing into it and choosing a file.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "desktop/components/selectors/file_selector_widget.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::PathType;

// Two things are followed here: value(), the file itself, and displayPath(), the text shown for it
// under the current path type and root. Changing the type or root alters the text, while typing or
// choosing a file alters the value.
class FileSelectorWidgetTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void startsReadOnlyWithTheFileAsItIs() {
    FileSelectorWidget widget(QStringLiteral("/usr/bin/python3"));
    QVERIFY(widget.displayReadOnly());
    QVERIFY(widget.pathField()->isReadOnly());
    QCOMPARE(widget.value(), QStringLiteral("/usr/bin/python3"));
    QCOMPARE(widget.displayPath(), QStringLiteral("/usr/bin/python3"));
    QCOMPARE(widget.pathType(), PathType::absolute);
    QCOMPARE(widget.selectButton()->text(), QStringLiteral("Select"));

    // Without a file both readers give an empty string, so callers need no separate check for a
    // missing one.
    FileSelectorWidget empty;
    QCOMPARE(empty.value(), QString());
    QCOMPARE(empty.displayPath(), QString());
  }

  void typeAndRootRefreshTheField() {
    FileSelectorWidget widget(QStringLiteral("/p/data/a.csv"), QStringLiteral("/p"), PathType::root);
    QCOMPARE(widget.displayPath(), QStringLiteral("root:/data/a.csv"));
    widget.setPathType(PathType::relative);
    QCOMPARE(widget.displayPath(), QStringLiteral("data/a.csv"));
    // The root moves one folder down, so the relative text shortens from data/a.csv to a.csv.
    widget.setRoot(QStringLiteral("/p/data"));
    QCOMPARE(widget.displayPath(), QStringLiteral("a.csv"));
    // A blank root is no root.
    widget.setRoot(QStringLiteral("  "));
    QCOMPARE(widget.displayPath(), QStringLiteral("/p/data/a.csv"));
    widget.setRoot(std::nullopt);
    QCOMPARE(widget.displayPath(), QStringLiteral("/p/data/a.csv"));
  }

  void typingSetsTheValueAndABlankIsRemoved() {
    // The last argument, false, makes the field open for typing.
    FileSelectorWidget widget(std::nullopt, std::nullopt, PathType::absolute, false);
    QVERIFY(!widget.displayReadOnly());
    widget.show();
    QTest::keyClicks(widget.pathField(), QStringLiteral("/opt/term"));
    QCOMPARE(widget.value(), QStringLiteral("/opt/term"));
    QCOMPARE(widget.displayPath(), QStringLiteral("/opt/term"));

    widget.pathField()->clear();
    // A lone space counts as blank: the field is emptied again and the value with it.
    QTest::keyClick(widget.pathField(), Qt::Key_Space);
    QCOMPARE(widget.displayPath(), QString());
    QCOMPARE(widget.value(), QString());

    // With the root type, typed text is read through the root and left as typed.
    widget.setRoot(QStringLiteral("/p"));
    widget.setPathType(PathType::root);
    widget.pathField()->clear();
    // The keys arrive one by one, so the value is read from unfinished text on the way. The
    // closing slash shows the difference: the field keeps it, while the value is /p/data. Were the
    // field rewritten from the value, the slash would vanish before the next folder name could be
    // typed.
    QTest::keyClicks(widget.pathField(), QStringLiteral("root:/data/"));
    QCOMPARE(widget.displayPath(), QStringLiteral("root:/data/"));
    QCOMPARE(widget.value(), QStringLiteral("/p/data"));

    widget.setDisplayReadOnly(true);
    QVERIFY(widget.pathField()->isReadOnly());
  }

  void selectTakesTheChosenFileAndCancelKeepsTheOld() {
    FileSelectorWidget widget(QStringLiteral("/old"));
    QString answer = QStringLiteral("/new/file");
    // The lambda stands in for the file dialog and holds `answer` by reference, so clearing that
    // string later makes the second click act as a cancelled dialog.
    widget.choose_file = [&](QWidget*) { return answer; };
    QTest::mouseClick(widget.selectButton(), Qt::LeftButton);
    QCOMPARE(widget.value(), QStringLiteral("/new/file"));
    QCOMPARE(widget.displayPath(), QStringLiteral("/new/file"));
    answer.clear();
    QTest::mouseClick(widget.selectButton(), Qt::LeftButton);
    QCOMPARE(widget.value(), QStringLiteral("/new/file"));
  }
};

QTEST_MAIN(FileSelectorWidgetTest)
#include "file_selector_widget_test.moc"
