// The file selector: what it shows, typing into it and choosing a file.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "desktop/components/selectors/file_selector_widget.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::PathType;

class FileSelectorWidgetTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void startsReadOnlyWithTheFileAsItIs() {
    FileSelectorWidget widget(QStringLiteral("/usr/bin/python3"));
    QVERIFY(widget.display_read_only());
    QVERIFY(widget.path_field()->isReadOnly());
    QCOMPARE(widget.value(), QStringLiteral("/usr/bin/python3"));
    QCOMPARE(widget.display_path(), QStringLiteral("/usr/bin/python3"));
    QCOMPARE(widget.path_type(), PathType::absolute);
    QCOMPARE(widget.select_button()->text(), QStringLiteral("Select"));

    FileSelectorWidget empty;
    QCOMPARE(empty.value(), QString());
    QCOMPARE(empty.display_path(), QString());
  }

  void typeAndRootRefreshTheField() {
    FileSelectorWidget widget(QStringLiteral("/p/data/a.csv"), QStringLiteral("/p"), PathType::root);
    QCOMPARE(widget.display_path(), QStringLiteral("root:/data/a.csv"));
    widget.set_path_type(PathType::relative);
    QCOMPARE(widget.display_path(), QStringLiteral("data/a.csv"));
    widget.set_root(QStringLiteral("/p/data"));
    QCOMPARE(widget.display_path(), QStringLiteral("a.csv"));
    // A blank root is no root.
    widget.set_root(QStringLiteral("  "));
    QCOMPARE(widget.display_path(), QStringLiteral("/p/data/a.csv"));
    widget.set_root(std::nullopt);
    QCOMPARE(widget.display_path(), QStringLiteral("/p/data/a.csv"));
  }

  void typingSetsTheValueAndABlankIsRemoved() {
    FileSelectorWidget widget(std::nullopt, std::nullopt, PathType::absolute, false);
    QVERIFY(!widget.display_read_only());
    widget.show();
    QTest::keyClicks(widget.path_field(), QStringLiteral("/opt/term"));
    QCOMPARE(widget.value(), QStringLiteral("/opt/term"));
    QCOMPARE(widget.display_path(), QStringLiteral("/opt/term"));

    widget.path_field()->clear();
    QTest::keyClick(widget.path_field(), Qt::Key_Space);
    QCOMPARE(widget.display_path(), QString());
    QCOMPARE(widget.value(), QString());

    // With the root type, typed text is read through the root and left as typed.
    widget.set_root(QStringLiteral("/p"));
    widget.set_path_type(PathType::root);
    widget.path_field()->clear();
    QTest::keyClicks(widget.path_field(), QStringLiteral("root:/data/"));
    QCOMPARE(widget.display_path(), QStringLiteral("root:/data/"));
    QCOMPARE(widget.value(), QStringLiteral("/p/data"));

    widget.set_display_read_only(true);
    QVERIFY(widget.path_field()->isReadOnly());
  }

  void selectTakesTheChosenFileAndCancelKeepsTheOld() {
    FileSelectorWidget widget(QStringLiteral("/old"));
    QString answer = QStringLiteral("/new/file");
    widget.choose_file = [&](QWidget*) { return answer; };
    QTest::mouseClick(widget.select_button(), Qt::LeftButton);
    QCOMPARE(widget.value(), QStringLiteral("/new/file"));
    QCOMPARE(widget.display_path(), QStringLiteral("/new/file"));
    answer.clear();
    QTest::mouseClick(widget.select_button(), Qt::LeftButton);
    QCOMPARE(widget.value(), QStringLiteral("/new/file"));
  }
};

QTEST_MAIN(FileSelectorWidgetTest)
#include "file_selector_widget_test.moc"
