// The project watcher: exactly the paths a tree stands on, watched at once or
// from a worker thread for a large tree, and its data files; a change names
// the Container it was in; a data file changed in place is told apart, also
// while it goes on changing; a subtree read again is watched again without
// the rest.
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "controller/parser/container.hpp"
#include "controller/parser/dorv_parser.hpp"
#include "desktop/document/project_watcher.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

// root > a (Asset x), b > c; data files in a's Asset, in a plain folder of
// b, beside c's resource files, and in hidden and log folders that count for
// no status.
void write_project(const testing::TempFolder& folder) {
  folder.write("_container.json", R"({"name": "root"})");
  folder.write("a/_container.json", R"({"name": "a"})");
  folder.write("a/x/_asset.json", R"({"name": "x", "file": "d.csv"})");
  folder.write("a/x/d.csv", "1\n");
  folder.write("b/_container.json", R"({"name": "b"})");
  folder.write("b/raw/deep/r.txt", "r");
  folder.write("b/c/_container.json", R"({"name": "c"})");
  folder.write("b/c/notes.txt", "n");
  folder.write(".dorv/state.json", "{}");
  folder.write("b/logs/.dorv-run.json", "{}");
  folder.write("b/logs/c/s.log", "log");
}

void append(const QString& file, const QByteArray& text) {
  QFile out(file);
  QVERIFY(out.open(QIODevice::Append));
  out.write(text);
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
    const QSet<QString> tree =
        paths(folder, {"", "_container.json", "a", "a/_container.json", "a/x", "a/x/_asset.json", "b",
                       "b/_container.json", "b/raw", "b/logs", "b/c", "b/c/_container.json"});
    const QSet<QString> data = paths(folder, {"a/x/d.csv", "b/raw/deep/r.txt", "b/c/notes.txt"});
    // What the tree stands on before watch() returns; data files a moment later.
    QCOMPARE(watcher.watched().contains(tree), at_once > 0);
    QTRY_VERIFY(watcher.settled());
    QCOMPARE(watcher.watched(), tree + data);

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
    QCOMPARE(watcher.watched(), tree + data + paths(folder, {"b/d", "b/d/_container.json"}));

    watcher.watch(nullptr);
    QTRY_VERIFY(watcher.settled());
    QVERIFY(watcher.watched().isEmpty());
  }

  // A data file appended to by another program is a data change of its
  // Container, not a change of the tree; one written to without pause is
  // told while it goes on.
  void dataFileChangedInPlace() {
    testing::TempFolder folder;
    write_project(folder);
    auto root = dorv::controller::DorvParser::parse_as_project(folder.path().toStdString());
    QVERIFY(root);
    ProjectWatcher watcher(nullptr, 200);
    watcher.watch(root.get());
    QTRY_VERIFY(watcher.settled());
    QSignalSpy changed(&watcher, &ProjectWatcher::changed);
    QSignalSpy data(&watcher, &ProjectWatcher::dataChanged);

    const struct {
      const char* file;
      const char* container;
    } cases[] = {{"a/x/d.csv", "a"}, {"b/raw/deep/r.txt", "b"}, {"b/c/notes.txt", "b/c"}};
    for (const auto& row : cases) {
      data.clear();
      append(folder.file(row.file), "2\n");
      QTRY_COMPARE(data.count(), 1);
      QCOMPARE(data.at(0).at(0).toStringList(), QStringList{folder.file(row.container)});
    }

    // Written to every 20 ms, more often than changes settle: told while the
    // writes go on (waiting for a pause, it would never be).
    data.clear();
    for (int writes = 0; writes < 500 && data.isEmpty(); ++writes) {
      append(folder.file("a/x/d.csv"), "3\n");
      QTest::qWait(20);
    }
    QVERIFY(!data.isEmpty());
    QCOMPARE(changed.count(), 0);
  }
};

QTEST_MAIN(ProjectWatcherTest)
#include "project_watcher_test.moc"
