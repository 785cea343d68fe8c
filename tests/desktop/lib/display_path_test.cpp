// The display path rule of the selectors, for every platform.
#include <QTest>

#include "desktop/lib/display_path.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::PathType;
using dorv::core::Os;

// Runs one table of file, path type, root and platform through the display rule and compares the
// exact text. The platform is an argument, so Windows paths are checked on any system. The
// declarations here let the enums and the optional root serve as column types.
Q_DECLARE_METATYPE(PathType)
Q_DECLARE_METATYPE(Os)
Q_DECLARE_METATYPE(std::optional<QString>)

class DisplayPathTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void rule_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<PathType>("type");
    QTest::addColumn<std::optional<QString>>("root");
    QTest::addColumn<Os>("os");
    QTest::addColumn<QString>("shown");
    // A typed empty optional, because QTest wants each value to have exactly the type of its
    // column.
    const std::optional<QString> none;
    const std::optional<QString> p = QStringLiteral("/p");
    // Without a root there is nothing to shorten against, so the full path stays even for the root
    // type.
    QTest::newRow("no root, root type") << "/p/data/a.csv" << PathType::root << none << Os::posix << "/p/data/a.csv";
    QTest::newRow("no root, relative type") << "/p/a.csv" << PathType::relative << none << Os::posix << "/p/a.csv";
    QTest::newRow("absolute type") << "/p/data/a.csv" << PathType::absolute << p << Os::posix << "/p/data/a.csv";
    QTest::newRow("relative") << "/p/s/clean" << PathType::relative << p << Os::posix << "s/clean";
    // The root's own path gives way to "root:" and the separator stays: /p/s/clean becomes
    // root:/s/clean.
    QTest::newRow("root") << "/p/s/clean" << PathType::root << p << Os::posix << "root:/s/clean";
    QTest::newRow("relative outside the root") << "/q/a.csv" << PathType::relative << p << Os::posix << "../q/a.csv";
    // The separator at the end of "/p/" is neither doubled nor lost in the result.
    QTest::newRow("root with a trailing separator")
        << "/p/data/a.csv" << PathType::root << std::optional<QString>("/p/") << Os::posix << "root:/data/a.csv";
    QTest::newRow("windows relative")
        << "C:\\p\\s\\clean" << PathType::relative << std::optional<QString>("C:\\p") << Os::windows << "s\\clean";
    QTest::newRow("windows root")
        << "C:\\p\\s\\clean" << PathType::root << std::optional<QString>("C:\\p") << Os::windows
        << "root:\\s\\clean";
    // No path leads from one drive to another: shown as it is, never an error.
    QTest::newRow("windows other drive")
        << "D:\\data\\a.csv" << PathType::relative << std::optional<QString>("C:\\p") << Os::windows
        << "D:\\data\\a.csv";
  }
  void rule() {
    QFETCH(QString, file);
    QFETCH(PathType, type);
    QFETCH(std::optional<QString>, root);
    QFETCH(Os, os);
    QFETCH(QString, shown);
    QCOMPARE(display_path(file, type, root, os), shown);
  }
};

QTEST_MAIN(DisplayPathTest)
#include "display_path_test.moc"
