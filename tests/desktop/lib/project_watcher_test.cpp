// The project watcher: exactly the paths a tree stands on, watched at once or
// from a worker thread for a large tree; a change names the Container it was
// in; a subtree read again is watched again without the rest.
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "controller/parser/container.hpp"
#include "controller/parser/dorv_parser.hpp"
#include "desktop/lib/project_watcher.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

// root > a (Asset x), b > c.
void write_project(const testing::TempFolder& folder) {
  folder.write("_container.json", R"({"name": "root"})");
  folder.write("a/_container.json", R"({"name": "a"})");
  folder.write("a/x/_asset.json", R"({"name": "x", "file": "d.csv"})");
  folder.write("a/x/d.csv", "1\n");
  folder.write("b/_container.json", R"({"name": "b"})");
  folder.write("b/c/_container.json", R"({"name": "c"})");
}

QSet<QString> paths(const testing::TempFolder& folder, const QStringList& relatives) {
  QSet<QString> out;
  for (const QString& relative : relatives) out.insert(relative.isEmpty() ? folder.path() : folder.file(relative));
  return out;
}

}  // namespace

class ProjectWatcherTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void watchesTheTreeAndNamesWhatChanged_data() {
    QTest::addColumn<int>("at_once");
    QTest::newRow("at once") << 100;
    QTest::newRow("from a worker") << 0;
  }
  void watchesTheTreeAndNamesWhatChanged() {
    QFETCH(int, at_once);
    testing::TempFolder folder;
    write_project(folder);
    auto root = dorv::controller::DorvParser::parse_as_project(folder.path().toStdString());
    QVERIFY(root);
    ProjectWatcher watcher(nullptr, 50);
    watcher.set_at_once(at_once);
    watcher.watch(root.get());
    QCOMPARE(watcher.settled(), at_once > 0);
    QTRY_VERIFY(watcher.settled());
    const QSet<QString> tree = paths(folder, {"", "_container.json", "a", "a/_container.json", "a/x", "a/x/_asset.json",
                                              "b", "b/_container.json", "b/c", "b/c/_container.json"});
    QCOMPARE(watcher.watched(), tree);

    QSignalSpy changed(&watcher, &ProjectWatcher::changed);
    folder.write("a/x/_asset.json", R"({"name": "x2", "file": "d.csv"})");
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toStringList(), QStringList{folder.file("a")});

    // b gains a child: b is named, read again and watched again alone.
    changed.clear();
    folder.write("b/d/_container.json", R"({"name": "d"})");
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toStringList(), QStringList{folder.file("b")});
    dorv::controller::Container* b = nullptr;
    for (const auto& child : root->children)
      if (child->id() == folder.file("b").toStdString()) b = child.get();
    QVERIFY(b != nullptr);
    b->reload(true);
    watcher.watch_subtree(*b);
    QTRY_VERIFY(watcher.settled());
    QCOMPARE(watcher.watched(), tree + paths(folder, {"b/d", "b/d/_container.json"}));

    watcher.watch(nullptr);
    QTRY_VERIFY(watcher.settled());
    QVERIFY(watcher.watched().isEmpty());
  }
};

QTEST_MAIN(ProjectWatcherTest)
#include "project_watcher_test.moc"
