// The status worker on a project with files that cannot be read: the
// Container each one counts against is out of date with the file and why,
// those above it too, and every other Container keeps its own status, in the
// worker's result and on the project view's badges.
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <map>

#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/project_tree/unreadable_node.hpp"
#include "desktop/components/run/status_badge.hpp"
#include "desktop/analysis/run_status.hpp"
#include "desktop/analysis/status_worker.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

constexpr int generous_ms = 60000;

// study > site-a > day1, day2; study > site-b > day1 > raw (an Asset); each
// Container runs one script that does nothing.
struct Study {
  Study() {
    folder.write("script.py", "pass\n");
    for (const QString& container : QStringList{"", "site-a", "site-a/day1", "site-a/day2", "site-b", "site-b/day1"}) {
      const QString prefix = container.isEmpty() ? QString("study/") : "study/" + container + "/";
      folder.write(prefix + "_container.json", "{}");
      folder.write(prefix + "_scripts.json", "[{\"script\": \"" + folder.file("script.py").toUtf8() + "\"}]");
    }
    folder.write("study/site-b/day1/raw/_asset.json", "{\"file\": \"readings.csv\"}");
    folder.write("study/site-b/day1/raw/readings.csv", "t,v\n1,2\n");
  }
  QString root() const { return folder.file("study"); }
  QString id(const QString& relative) const { return relative.isEmpty() ? root() : root() + "/" + relative; }

  testing::TempFolder folder;
};

// "relative: reason: path" for each Container of the snapshot, "-" when up to date.
std::map<QString, QString> reasons(const Study& study, const StatusSnapshot& snapshot) {
  std::map<QString, QString> out;
  for (const auto& entry : snapshot.containers) {
    const QString relative = QDir(study.root()).relativeFilePath(entry.id);
    out[relative] = entry.reason ? *entry.reason + ": " + entry.reason_path : QString("-");
  }
  return out;
}

}  // namespace

class StatusWorkerTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void aFileThatCannotBeReadMarksItsContainerAndTheOthersKeepTheirStatus() {
#ifndef DORV_PROGRAM
    QSKIP("needs the build's dorv to record a run");
#else
    Study study;
    QCOMPARE(QProcess::execute(QStringLiteral(DORV_PROGRAM), {"run", "-r", study.root(), "--changed"}), 0);
    study.folder.write("study/site-a/day1/_container.json", "{\"name\": ");
    study.folder.write("study/site-b/day1/raw/_asset.json", "[1,");

    StatusWorker worker;
    QSignalSpy ready(&worker, &StatusWorker::ready);
    worker.refresh(study.root());
    QVERIFY(ready.wait(generous_ms));
    const auto snapshot = ready.takeFirst().at(0).value<StatusSnapshot>();
    QCOMPARE(snapshot.error, QString());
    const auto found = reasons(study, snapshot);
    QCOMPARE(found.size(), std::size_t(6));
    QCOMPARE(found.at("site-a/day1"),
             QString("cannot be read: site-a/day1/_container.json: the file ends before its JSON is complete (line 1, "
                     "column 10)"));
    QVERIFY2(found.at("site-b/day1").startsWith(
                 "cannot be read: site-b/day1/raw/_asset.json: the file ends before its JSON is complete"),
             qPrintable(found.at("site-b/day1")));
    QCOMPARE(found.at("site-a"), QString("child out of date: site-a/day1"));
    QCOMPARE(found.at("site-b"), QString("child out of date: site-b/day1"));
    QCOMPARE(found.at("."), QString("child out of date: site-a"));
    QCOMPARE(found.at("site-a/day2"), QString("-"));

    // The project view: the unreadable Container's own box and the Container
    // holding the unreadable Asset say why; the sibling stays up to date.
    DorvProject view(nullptr, 100);
    view.resize(1000, 700);
    view.document()->open(study.root());
    QVERIFY(testing::wait_until_read(*view.document()));
    QTRY_VERIFY_WITH_TIMEOUT(view.runStatus()->known(), generous_ms);
    QTRY_VERIFY_WITH_TIMEOUT(!view.statusWorker()->busy(), generous_ms);
    const auto widget = [&](const QString& relative) {
      return view.tree()->states().at(study.id(relative)).widget.data();
    };
    auto* unreadable = qobject_cast<UnreadableNode*>(widget("site-a/day1"));
    QVERIFY(unreadable != nullptr);
    QCOMPARE(unreadable->statusBadge()->property("status").toString(), QString("out-of-date"));
    QVERIFY2(unreadable->statusBadge()->toolTip().startsWith(
                 "Out of date: cannot be read: site-a/day1/_container.json: the file ends before its JSON is "
                 "complete"),
             qPrintable(unreadable->statusBadge()->toolTip()));
    auto* holder = qobject_cast<ContainerNode*>(widget("site-b/day1"));
    QVERIFY(holder != nullptr);
    QVERIFY2(holder->statusBadge()->toolTip().startsWith(
                 "Out of date: cannot be read: site-b/day1/raw/_asset.json: the file ends before its JSON is "
                 "complete"),
             qPrintable(holder->statusBadge()->toolTip()));
    auto* sibling = qobject_cast<ContainerNode*>(widget("site-a/day2"));
    QVERIFY(sibling != nullptr);
    QCOMPARE(sibling->statusBadge()->property("status").toString(), QString("up-to-date"));
    QCOMPARE(qobject_cast<ContainerNode*>(widget(""))->statusBadge()->property("status").toString(),
             QString("out-of-date"));
#endif
  }

  // Read again, the status reuses the project loaded last and sees changed
  // data files, a recorded run and, once told, changed object files.
  void aStatusReadAgainKeepsTheLoadedProject() {
#ifndef DORV_PROGRAM
    QSKIP("needs the build's dorv to record a run");
#else
    Study study;
    StatusWorker worker;
    QSignalSpy ready(&worker, &StatusWorker::ready);
    QSignalSpy busy(&worker, &StatusWorker::busyChanged);
    const auto read = [&] {
      worker.refresh(study.root());
      const bool arrived = ready.wait(generous_ms);
      return arrived ? reasons(study, ready.takeFirst().at(0).value<StatusSnapshot>()) : std::map<QString, QString>{};
    };
    QVERIFY(read().at("site-a/day2").startsWith("never run: "));
    QCOMPARE(worker.loads(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(busy.count(), 2, generous_ms);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(1).at(0).toBool(), false);

    // A run recorded by another program: the state file changed.
    QCOMPARE(QProcess::execute(QStringLiteral(DORV_PROGRAM), {"run", "-r", study.root(), "--changed"}), 0);
    QCOMPARE(read().at("site-a/day2"), QString("-"));
    // A data file changed in place.
    study.folder.write("study/site-b/day1/raw/readings.csv", "t,v\n1,3\n");
    auto found = read();
    QCOMPARE(found.at("site-b/day1"), QString("file changed: site-b/day1/raw/readings.csv"));
    QCOMPARE(found.at("site-a"), QString("-"));
    QCOMPARE(worker.loads(), 1);

    // A new Container is seen only once the project is said to have changed.
    study.folder.write("study/site-a/day3/_container.json", "{}");
    QVERIFY(read().count("site-a/day3") == 0);
    worker.project_changed();
    found = read();
    QCOMPARE(worker.loads(), 2);
    QCOMPARE(found.count("site-a/day3"), std::size_t(1));
    QCOMPARE(found.at("site-a"), QString("file added: site-a/day3/_container.json"));
#endif
  }
};

QTEST_MAIN(StatusWorkerTest)
#include "status_worker_test.moc"
