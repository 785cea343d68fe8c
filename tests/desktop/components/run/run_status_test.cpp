// Following analyses in the project view with the real `dorv` program: each
// node's status badge and its reason after a file changes on disk (also one
// appended to from outside, without Refresh), "only what changed" running
// exactly the out-of-date scripts and leaving every badge green, a failing script under
// "Keep going" marking its node and those above it while the rest finishes,
// its log opened from the failure's message and from the node's menu; the
// events stream read line by line, and the log viewer's excerpt of a large log.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "core/json.hpp"
#include "desktop/analysis/run_events_reader.hpp"
#include "desktop/analysis/run_status.hpp"
#include "desktop/analysis/status_worker.hpp"
#include "desktop/components/messages/message_list.hpp"
#include "desktop/components/project/analysis_controls.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/run/log_viewer.hpp"
#include "desktop/components/run/status_badge.hpp"
#include "desktop/document/project_watcher.hpp"
#include "support/gui_support.hpp"
#include "support/real_dorv.hpp"

using namespace dorv::desktop;
using dorv::desktop::AnalysisState;

namespace {

// Builds a small study on disk, opens it in a DorvProject view and checks each node's badge
// against what the scripts really did. A run goes from a menu action to the program, whose scripts
// append their names to ran.txt; then the view becomes ready, the status worker reads the state
// again and the badges change. Tests must therefore wait for the worker with settle() before they
// look at a badge. The later tests hand events, files and logs straight to RunStatus,
// RunEventsReader and LogViewer, so they need no process.
constexpr int generous_ms = 60000;

// A line of the events stream, read as the events reader reads it.
dorv::analysis::RunEvent run_event(const QJsonObject& line) {
  const auto event = dorv::analysis::RunEvent::from_json(
      dorv::core::parse_json(QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString(), "test"));
  if (!event) qFatal("not a run event");
  return *event;
}

using testing::RealDorvOnPath;

// study > site-a > day1, day2; study > site-b > day1. Every Container runs
// one script that appends "CONTAINER" to ../ran.txt (outside the project) and
// makes out.txt (a rewrite would count as a change); a day whose readings say
// "bad" fails with status 3.
const QByteArray script = R"(import os, sys
here = os.environ['DORV_CONTAINER_ID']
root = os.environ['STUDY_ROOT']
name = os.path.relpath(here, root)
with open(os.path.join(root, '..', 'ran.txt'), 'a') as f:
    f.write(name + '\n')
print('output of ' + name)
readings = os.path.join(here, 'readings.csv')
if os.path.exists(readings) and 'bad' in open(readings).read():
    sys.stderr.write('bad readings in ' + name + '\n')
    sys.exit(3)
out = os.path.join(here, 'out.txt')
if not os.path.exists(out):
    open(out, 'w').write('done')
)";

// As `script`, but every run writes out.txt anew, as an analysis rewrites
// its outputs.
// Remakes its output Asset on every run, with new bytes each time.
const QByteArray rewriting_script = R"(import os, time
import dorv
here = os.environ['DORV_CONTAINER_ID']
root = os.environ['STUDY_ROOT']
with open(os.path.join(root, '..', 'ran.txt'), 'a') as f:
    f.write(os.path.relpath(here, root) + '\n')
path = dorv.DorvProject().add_asset({"name": "out", "file": "out.txt"}, "out")
with open(path, 'w') as f:
    f.write('done at %f' % time.time())
)";

struct Study {
  explicit Study(const QByteArray& body = script) : view(nullptr, 100), messages(&view, &DorvProject::message) {
    qputenv("STUDY_ROOT", root().toUtf8());
    folder.write("script.py", body);
    for (const QString& container : QStringList{"", "site-a", "site-a/day1", "site-a/day2", "site-b", "site-b/day1"}) {
      const QString prefix = container.isEmpty() ? QString("study/") : "study/" + container + "/";
      folder.write(prefix + "_container.json",
                   "{\"name\": \"" + (container.isEmpty() ? "study" : container).toUtf8() + "\"}");
      folder.write(prefix + "_scripts.json",
                   "[{\"script\": \"" + folder.file("script.py").toUtf8() + "\", \"priority\": 0, \"autorun\": true}]");
      if (container.contains("day")) folder.write(prefix + "readings.csv", "t,v\n1,2\n");
    }
    view.resize(1000, 700);
    view.document()->open(root());
    testing::wait_until_read(*view.document());
  }
  ~Study() { qunsetenv("STUDY_ROOT"); }

  QString root() const { return folder.file("study"); }
  QString id(const QString& relative) const { return relative.isEmpty() ? root() : root() + "/" + relative; }
  ContainerNode* node(const QString& relative) const {
    return static_cast<ContainerNode*>(view.tree()->states().at(id(relative)).widget.data());
  }
  StatusBadge* badge(const QString& relative) const { return node(relative)->findChild<StatusBadge*>(); }
  QString look(const QString& relative) const { return badge(relative)->property("status").toString(); }
  // The first of `containers` ("." for the root) whose badge is not green,
  // with its tooltip; empty when all are.
  QString not_green(const QStringList& containers) const {
    for (const QString& container : containers) {
      const QString relative = container == "." ? "" : container;
      if (look(relative) != "up-to-date") return container + ": " + badge(relative)->toolTip();
    }
    return {};
  }
  QStringList ran() const {
    QStringList lines = QString::fromUtf8(folder.read("ran.txt")).split('\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
  }
  // Starts a run from the menu and waits for its end and the fresh status.
  void run(QAction* action) {
    QFile::remove(folder.file("ran.txt"));
    QVERIFY(action->isEnabled());
    action->trigger();
    QCOMPARE(view.analysis_state(), AnalysisState::running);
    QTRY_COMPARE_WITH_TIMEOUT(view.analysis_state(), AnalysisState::ready, generous_ms);
    settle();
  }
  void settle() {
    QTRY_VERIFY_WITH_TIMEOUT(!view.statusWorker()->busy(), generous_ms);
    QTest::qWait(50);
    QTRY_VERIFY_WITH_TIMEOUT(!view.statusWorker()->busy(), generous_ms);
  }
  AnalysisControls* controls() const { return view.analysisControls(); }

  testing::TempFolder folder;
  DorvProject view;
  QSignalSpy messages;
};

// In the order ran() sorts them, with "." for the study. Tests that call look() turn "." into ""
// first.
const QStringList everything = {".", "site-a", "site-a/day1", "site-a/day2", "site-b", "site-b/day1"};

}  // namespace

class RunStatusTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void badgesGiveTheReasonAndOnlyWhatChangedRunsAgain() {
    // Declared before the study in each test that has both, so it outlives the view that starts
    // the program.
    RealDorvOnPath dorv;
    Study study;
    study.settle();
    for (const QString& container : everything) {
      QCOMPARE(study.look(container == "." ? "" : container), QString("out-of-date"));
    }
    QVERIFY2(study.badge("site-a/day1")->toolTip().contains("Out of date: never run"),
             qPrintable(study.badge("site-a/day1")->toolTip()));

    // Nothing has run yet, so "only what changed" means all six Containers the first time.
    study.run(study.controls()->changedAction());
    QCOMPARE(study.ran(), everything);
    for (const QString& container : everything) {
      const QString relative = container == "." ? "" : container;
      QCOMPARE(study.look(relative), QString("up-to-date"));
      QVERIFY2(study.badge(relative)->toolTip().contains("Last run: succeeded"),
               qPrintable(study.badge(relative)->toolTip()));
    }

    // A data file changes on disk: that day and the Containers above it.
    study.folder.write("study/site-b/day1/readings.csv", "t,v\n1,2\n3,4\n");
    // Asked for directly, so the test does not depend on when the change on disk is noticed.
    study.view.refreshStatus();
    study.settle();
    QCOMPARE(study.look("site-b/day1"), QString("out-of-date"));
    QVERIFY2(study.badge("site-b/day1")->toolTip().contains("file changed: site-b/day1/readings.csv"),
             qPrintable(study.badge("site-b/day1")->toolTip()));
    // The reason is handed upwards: the day names the changed file, and the site above it names
    // the day.
    QVERIFY(study.badge("site-b")->toolTip().contains("child out of date: site-b/day1"));
    QCOMPARE(study.look(""), QString("out-of-date"));
    QCOMPARE(study.look("site-a"), QString("up-to-date"));
    QCOMPARE(study.look("site-a/day1"), QString("up-to-date"));

    // Only the out-of-date Containers (all ancestors of the change) stay on
    // screen, closed up: the others take no place.
    study.controls()->outOfDateToggle()->click();
    // Held by reference, so it shows the layout as it is after the click.
    const auto& layout = study.view.tree()->treeLayout();
    QVERIFY(!layout.find(study.id("site-a")));
    // The hidden site has no place in the layout and no widget either, though the tree still knows
    // its id.
    QVERIFY(study.node("site-a") == nullptr);
    QVERIFY(study.node("site-b/day1")->isVisibleTo(&study.view));
    QVERIFY(study.node("")->isVisibleTo(&study.view));
    // Only study, site-b and day1 are left, one chain, so the top node must stand straight above
    // the lowest one.
    QCOMPARE(study.node("")->geometry().center().x(), study.node("site-b/day1")->geometry().center().x());
    study.controls()->outOfDateToggle()->click();
    QVERIFY(study.node("site-a")->isVisibleTo(&study.view));

    study.run(study.controls()->changedAction());
    // The changed day and the two above it. Their out.txt files exist since the first run and are
    // not written again, so this run causes no new change.
    QCOMPARE(study.ran(), (QStringList{".", "site-b", "site-b/day1"}));
    QCOMPARE(study.look("site-b/day1"), QString("up-to-date"));
  }

  // A data file appended to by another program turns its Container's badge
  // (and those above it) within seconds, without Refresh; the tree is not
  // read again, only the status.
  void aDataFileAppendedFromOutsideTurnsItsBadge() {
    RealDorvOnPath dorv;
    Study study;
    study.settle();
    study.run(study.controls()->changedAction());
    QCOMPARE(study.look("site-b/day1"), QString("up-to-date"));
    // What the run wrote has been reported and read.
    QTRY_VERIFY_WITH_TIMEOUT(study.view.watcher()->idle(), generous_ms);
    study.settle();
    QSignalSpy reread(study.view.document(), &ProjectDocument::rootChanged);
    QSignalSpy subtree(study.view.document(), &ProjectDocument::subtreeReloaded);

    QFile csv(study.folder.file("study/site-b/day1/readings.csv"));
    QVERIFY(csv.open(QIODevice::Append));
    csv.write("3,4\n");
    csv.close();
    QTRY_COMPARE_WITH_TIMEOUT(study.look("site-b/day1"), QString("out-of-date"), 5000);
    QVERIFY2(study.badge("site-b/day1")->toolTip().contains("file changed: site-b/day1/readings.csv"),
             qPrintable(study.badge("site-b/day1")->toolTip()));
    QCOMPARE(study.look("site-b"), QString("out-of-date"));
    QCOMPARE(study.look(""), QString("out-of-date"));
    QCOMPARE(study.look("site-a/day1"), QString("up-to-date"));
    QCOMPARE(reread.count(), 0);
    QCOMPARE(subtree.count(), 0);
  }

  // After "Analyze Only What Changed" every badge is green, though the
  // scripts that ran remade output Assets that were there before: what a
  // Container's scripts write is part of what its record was taken from. The
  // next such run runs nothing.
  void onlyWhatChangedLeavesEveryBadgeGreen() {
    RealDorvOnPath dorv;
    Study study(rewriting_script);
    study.settle();
    study.run(study.controls()->changedAction());
    QCOMPARE(study.ran(), everything);
    QCOMPARE(study.not_green(everything), QString());
    study.folder.write("study/site-b/day1/readings.csv", "t,v\n1,2\n3,4\n");
    study.run(study.controls()->changedAction());
    QCOMPARE(study.ran(), (QStringList{".", "site-b", "site-b/day1"}));
    QCOMPARE(study.not_green(everything), QString());
    study.run(study.controls()->changedAction());
    QCOMPARE(study.ran(), QStringList());
  }

  // "Analyze" with a Container selected records what it ran in the
  // project's state: a Container below the root its subtree, which the next
  // "only what changed" leaves out; the root the whole project.
  void theSelectedRootRecordsLikeTheWholeProject() {
    RealDorvOnPath dorv;
    Study study;
    study.settle();
    const auto analyze_selected = [&](const QString& relative) {
      study.view.clear_container_selection();
      study.view.select_container(study.id(relative));
      QFile::remove(study.folder.file("ran.txt"));
      study.view.analyze_or_cancel();
      QCOMPARE(study.view.analysis_state(), AnalysisState::running);
      QTRY_COMPARE_WITH_TIMEOUT(study.view.analysis_state(), AnalysisState::ready, generous_ms);
      study.settle();
    };
    analyze_selected("site-a");
    QCOMPARE(study.ran(), (QStringList{"site-a", "site-a/day1", "site-a/day2"}));
    QVERIFY(QFile::exists(study.folder.file("study/.dorv/state.json")));
    QVERIFY(!QFile::exists(study.folder.file("study/site-a/.dorv/state.json")));
    QCOMPARE(study.not_green({"site-a", "site-a/day1", "site-a/day2"}), QString());
    QCOMPARE(study.look("site-b/day1"), QString("out-of-date"));
    QCOMPARE(study.look(""), QString("out-of-date"));
    study.view.clear_container_selection();
    study.run(study.controls()->changedAction());
    QCOMPARE(study.ran(), (QStringList{".", "site-b", "site-b/day1"}));

    analyze_selected("");
    QCOMPARE(study.ran(), everything);
    for (const QString& container : everything) {
      const QString relative = container == "." ? "" : container;
      QCOMPARE(study.look(relative), QString("up-to-date"));
    }
  }

  void aContainerDoneInARunStaysDoneUntilTheRunEnds() {
    Study study;
    study.settle();
    QCOMPARE(study.look("site-a/day1"), QString("out-of-date"));
    study.view.set_analysis_state(AnalysisState::running);
    RunStatus* store = study.view.runStatus();
    store->apply_event(run_event({{"event", "run-started"}, {"containers", QJsonArray{study.id("site-a/day1")}}}));
    const QJsonObject script{{"container", study.id("site-a/day1")}, {"script", study.folder.file("script.py")}};
    QJsonObject started = script, ended = script;
    started.insert("event", "script-started");
    ended.insert("event", "script-ended");
    ended.insert("exit_status", 0);
    ended.insert("failed", false);
    store->apply_event(run_event(started));
    store->apply_event(run_event(ended));
    QCOMPARE(study.look("site-a/day1"), QString("up-to-date"));
    // What the script wrote reloads the tree mid-run; the state is not yet
    // recorded, so a status read now would say "never run" again.
    study.view.refreshStatus();
    study.settle();
    QCOMPARE(study.look("site-a/day1"), QString("up-to-date"));
    // Once the run is over the status is read again (here nothing was recorded).
    store->apply_event(run_event({{"event", "run-ended"}}));
    study.view.set_analysis_state(AnalysisState::ready);
    QTRY_COMPARE_WITH_TIMEOUT(study.look("site-a/day1"), QString("out-of-date"), generous_ms);
  }

  void keepGoingMarksTheFailureAndWhatIsAboveItAndItsLogOpens() {
    RealDorvOnPath dorv;
    Study study;
    // "bad" in the readings makes this day's script end with status 3, after it has already
    // written its name to ran.txt.
    study.folder.write("study/site-a/day1/readings.csv", "bad\n");
    study.controls()->keepGoingAction()->setChecked(true);
    QCOMPARE(QSettings().value("analysis/keep_going").toBool(), true);
    // The choice is written to the settings as the action is ticked, before any run, and is read
    // back from there.
    QCOMPARE(RunChoices::from_settings().keep_going, true);  // remembered

    QSignalSpy progress(study.view.runStatus(), &RunStatus::changed);
    study.run(study.controls()->wholeAction());
    // Everything independent of the failure ran; the failed day's parents did not.
    QCOMPARE(study.ran(), (QStringList{"site-a/day1", "site-a/day2", "site-b", "site-b/day1"}));
    QVERIFY(QFile::exists(study.folder.file("study/site-b/out.txt")));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(study.look("site-a/day1"), QString("failed"));
    QCOMPARE(study.look("site-a"), QString("skipped"));
    QCOMPARE(study.look(""), QString("skipped"));
    // The whole project records what ran: the rest is up to date.
    QCOMPARE(study.look("site-b"), QString("up-to-date"));
    QCOMPARE(study.look("site-a/day2"), QString("up-to-date"));
    QVERIFY(study.badge("site-b")->toolTip().contains("This run: done"));

    // The failure's message carries its log.
    std::optional<Message> failure;
    for (const auto& arguments : study.messages) {
      // Only a failure with a log file is taken. The message is copied out of the spy, and the
      // last one found is kept.
      const Message message = arguments.at(0).value<Message>();
      if (message.log) failure = message;
    }
    QVERIFY(failure.has_value());
    QVERIFY2(failure->message.startsWith("Script failed (exit status 3): script.py"), qPrintable(failure->message));
    QVERIFY(failure->message.contains(study.id("site-a/day1")));
    // The message is put into a list of its own, so its button can be pressed without the main
    // window.
    MessageList list;
    list.addMessage(*failure);
    QPushButton* open = nullptr;
    for (QPushButton* button : list.findChildren<QPushButton*>()) {
      if (button->text() == "Open Log") open = button;
    }
    QVERIFY(open != nullptr);
    open->click();
    auto* viewer = list.findChild<LogViewer*>();
    QVERIFY(viewer != nullptr);
    QVERIFY(viewer->isVisible());
    QVERIFY2(viewer->text()->toPlainText().contains("bad readings in site-a/day1"),
             qPrintable(viewer->text()->toPlainText()));
    QVERIFY(viewer->text()->isReadOnly());
    viewer->close();

    // The node's menu lists its scripts' last logs.
    QAction* logs = nullptr;
    for (QAction* action : study.node("site-a/day1")->actions()) {
      if (action->text() == "Last Logs") logs = action;
    }
    QVERIFY(logs != nullptr && logs->menu() != nullptr);
    // Sent by hand in place of opening the menu, so entries made at that moment are there without
    // a popup on screen.
    emit logs->menu()->aboutToShow();
    QCOMPARE(logs->menu()->actions().size(), 1);
    QCOMPARE(logs->menu()->actions().front()->text(), QString("script.py (failed)"));
    logs->menu()->actions().front()->trigger();
    // This viewer belongs to the node, the one before to the message list, so each is looked up
    // under its own parent.
    auto* from_menu = study.node("site-a/day1")->findChild<LogViewer*>();
    QVERIFY(from_menu != nullptr);
    QVERIFY(from_menu->text()->toPlainText().contains("bad readings in site-a/day1"));
    from_menu->close();
  }

  void keptLogsTellTheLastRunToANewWindow() {
    RealDorvOnPath dorv;
    {
      Study study;
      study.folder.write("study/site-b/day1/readings.csv", "bad\n");
      study.controls()->keepGoingAction()->setChecked(true);
      study.controls()->keepLogsAction()->setChecked(true);
      study.run(study.controls()->changedAction());
      QVERIFY(QDir(study.folder.file("study/.dorv/logs")).exists());
      // Another view of the same project, as after a restart: status from the kept logs.
      DorvProject again(nullptr, 100);
      again.document()->open(study.root());
      QVERIFY(testing::wait_until_read(*again.document()));
      QTRY_VERIFY_WITH_TIMEOUT(again.runStatus()->known(), generous_ms);
      const ContainerRunStatus* status = again.runStatus()->get(study.id("site-b/day1"));
      QVERIFY(status != nullptr);
      QCOMPARE(status->last_result, QString("failed"));
      QCOMPARE(status->reason.value_or(""), QString("last run failed"));
      QCOMPARE(status->last_logs.size(), 1);
      QVERIFY(status->last_logs.front().log.startsWith(study.folder.file("study/.dorv/logs/")));
      QCOMPARE(again.runStatus()->get(study.id("site-a"))->last_result, QString("succeeded"));

      // A root given relative to the working folder finds the same.
      const auto reasons = [](const StatusSnapshot& snapshot) {
        QStringList out;
        for (const auto& entry : snapshot.containers) out << entry.id + ": " + entry.reason.value_or("-");
        return out;
      };
      const QString working = QDir::currentPath();
      QDir::setCurrent(study.folder.path());
      const StatusSnapshot relative = compute_status("study");
      QDir::setCurrent(working);
      QCOMPARE(reasons(relative), reasons(compute_status(study.root())));
      QVERIFY(reasons(relative).contains(study.id("site-b/day1") + ": last run failed"));
    }
  }

  // Cancel while the root's script sleeps: no node keeps a progress look,
  // the Containers that finished are recorded as done, the end is a warning,
  // and the run's list counts the scripts that ran before the stop.
  void cancelEndsTheProgressAndRecordsWhatRan() {
    RealDorvOnPath dorv;
    Study study(script + "import time\ntime.sleep(60 if name == '.' else 0)\n");
    study.controls()->keepLogsAction()->setChecked(true);
    study.settle();
    QFile::remove(study.folder.file("ran.txt"));
    study.controls()->wholeAction()->trigger();
    QCOMPARE(study.view.analysis_state(), AnalysisState::running);
    QTRY_COMPARE_WITH_TIMEOUT(study.look(""), QString("running"), generous_ms);
    QTRY_COMPARE_WITH_TIMEOUT(study.ran(), everything, generous_ms);
    study.controls()->button()->click();
    QCOMPARE(study.view.analysis_state(), AnalysisState::cancelling);
    QTRY_COMPARE_WITH_TIMEOUT(study.view.analysis_state(), AnalysisState::ready, generous_ms);
    study.settle();
    for (const QString& container : everything) {
      const QString relative = container == "." ? "" : container;
      QCOMPARE(study.look(relative), QString(relative.isEmpty() ? "out-of-date" : "up-to-date"));
    }
    QCOMPARE(study.view.runStatus()->get(study.root())->progress, RunProgress::none);
    const Message ended = study.messages.last().at(0).value<Message>();
    QCOMPARE(ended.message, QString("Analysis terminated."));
    QCOMPARE(ended.type, MessageType::warning);
    const QStringList runs = QDir(study.folder.file("study/.dorv/logs")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(runs.size(), 1);
    QFile list(study.folder.file("study/.dorv/logs/" + runs.front() + "/.dorv-run.json"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    const QJsonObject run = QJsonDocument::fromJson(list.readAll()).object();
    QCOMPARE(run.value("summary").toString().section(',', 0, 0), QString("6 scripts ran"));
    QCOMPARE(run.value("ran").toInt(), 6);
    QCOMPARE(run.value("containers").toInt(), 6);
  }

  // A run killed before its stream says it ended (here a stand-in that never
  // writes "run-ended"): its end still takes every node back to its status.
  void aRunThatNeverSaysItEndedEndsItsProgressOnCancel() {
    RealDorvOnPath dorv;
    Study study;
    study.settle();
    const QByteArray site = study.id("site-a").toUtf8(), root = study.root().toUtf8();
    dorv.fake(
        "while [ $# -gt 0 ]; do [ \"$1\" = --events ] && events=$2; shift; done\n"
        "printf '%s\\n' '{\"event\": \"run-started\", \"containers\": [\"" +
        site + "\", \"" + root + "\"]}' '{\"event\": \"script-started\", \"container\": \"" + site +
        "\", \"script\": \"s.py\"}' > \"$events\"\nexec sleep 60");
    study.controls()->wholeAction()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(study.look("site-a"), QString("running"), generous_ms);
    QCOMPARE(study.look(""), QString("waiting"));
    study.controls()->button()->click();
    QTRY_COMPARE_WITH_TIMEOUT(study.view.analysis_state(), AnalysisState::ready, generous_ms);
    QCOMPARE(study.look("site-a"), QString("out-of-date"));
    QCOMPARE(study.look(""), QString("out-of-date"));
    QVERIFY(!study.badge("site-a")->toolTip().contains("This run"));
  }

  void selectedContainerAloneAndItsChoiceNeedsOneSelected() {
    RealDorvOnPath dorv;
    Study study;
    // With nothing selected no run starts: the state stays ready and a message says what is
    // needed.
    study.controls()->selectedAction()->trigger();
    QCOMPARE(study.view.analysis_state(), AnalysisState::ready);
    QCOMPARE(study.messages.last().at(0).value<Message>().message,
             QString("Select one Container to analyze it alone."));
    study.view.select_container(study.id("site-a"));
    study.run(study.controls()->selectedAction());
    // The selected Container and those below it, but neither the study above nor the other site.
    QCOMPARE(study.ran(), (QStringList{"site-a", "site-a/day1", "site-a/day2"}));
  }

  void eventsReaderHandsOnCompleteLinesOnly() {
    testing::TempFolder folder;
    RunEventsReader reader(nullptr, 10);
    QSignalSpy events(&reader, &RunEventsReader::event);
    reader.follow(folder.file("events.jsonl"));
    reader.poll();  // not made yet
    QCOMPARE(events.count(), 0);
    QFile file(folder.file("events.jsonl"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    file.write("{\"event\": \"script-started\", \"container\": \"/p\"}\n{\"event\": \"script-en");
    reader.poll();
    QCOMPARE(events.count(), 1);
    file.write("ded\", \"failed\": true}\nnot json\n");
    reader.poll();
    QCOMPARE(events.count(), 2);
    QCOMPARE(events.at(1).at(0).value<dorv::analysis::RunEvent>().name(), std::string_view("script-ended"));
    file.write("{\"event\": \"run-ended\"}\n");
    reader.finish();
    QCOMPARE(events.count(), 3);
  }

  void progressFollowsTheEvents() {
    RunStatus store;
    const auto line = [](const char* event, const QString& container, QJsonObject more = {}) {
      more.insert("event", event);
      more.insert("container", container);
      more.insert("script", "/s/qc.py");
      return run_event(more);
    };
    QSignalSpy failed(&store, &RunStatus::scriptFailed);
    store.apply_event(run_event({{"event", "run-started"}, {"containers", QJsonArray{"/p/a", "/p/b", "/p"}}}));
    QCOMPARE(progress_text(*store.get("/p/a")), QString("waiting"));
    store.apply_event(line("script-started", "/p/a"));
    QCOMPARE(progress_text(*store.get("/p/a")), QString("running 0:00"));
    QCOMPARE(status_symbol(*store.get("/p/a")), QString("\u25B6 0:00"));
    store.apply_event(line("script-ended", "/p/a", {{"exit_status", 2}, {"failed", true}, {"log", "/l/qc.log"}}));
    QCOMPARE(progress_text(*store.get("/p/a")), QString("failed"));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(3).toString(), QString("/l/qc.log"));
    store.apply_event(line("script-skipped", "/p"));
    QCOMPARE(progress_text(*store.get("/p")), QString("skipped"));
    StatusSnapshot before;
    before.containers.push_back({"/p/b", QString("script changed"), "/s/qc.py", true});
    store.apply(before);
    QVERIFY(status_tooltip(*store.get("/p/b")).contains("Out of date: script changed"));
    store.apply_event(line("script-started", "/p/b/"));
    store.apply_event(line("script-ended", "/p/b", {{"exit_status", 0}, {"failed", false}}));
    QCOMPARE(progress_text(*store.get("/p/b")), QString("done"));
    // Done in this run: no longer shown out of date for the reason read before it.
    QCOMPARE(status_symbol(*store.get("/p/b")), QString("\u2714"));
    QVERIFY(!status_tooltip(*store.get("/p/b")).contains("Out of date"));
    QCOMPARE(store.get("/p/b")->last_result, QString("succeeded"));
    store.apply_event(run_event({{"event", "run-ended"}}));
    QCOMPARE(progress_text(*store.get("/p/a")), QString("failed"));
  }

  void largeLogShowsItsFirstAndLastPartWithItsSize() {
    testing::TempFolder folder;
    // 11 + 3100 + 11 = 3122 bytes, shown as 3.0 KB. With 1000 bytes kept at each end, 1122 are
    // left out, which is the 1.1 KB named in the gap.
    QByteArray log = "first line\n" + QByteArray(3100, 'x') + "\nlast line\n";
    folder.write("big.log", log);
    LogViewer viewer(folder.file("big.log"), nullptr, 1000);
    const QString text = viewer.text()->toPlainText();
    QVERIFY(text.startsWith("first line\n"));
    QVERIFY(text.endsWith("last line\n"));
    QVERIFY2(text.contains("[... 1.1 KB not shown ...]"), qPrintable(text));
    QVERIFY2(viewer.header()->text().contains("3.0 KB, first and last 1000 bytes shown"),
             qPrintable(viewer.header()->text()));
    folder.write("small.log", "all of it\n");
    // Below the limit the text is shown whole, with no gap line added.
    LogViewer small(folder.file("small.log"));
    QCOMPARE(small.text()->toPlainText(), QString("all of it\n"));
    // A log that is gone still gives a viewer, and its header tells the user why it is empty.
    LogViewer missing(folder.file("gone.log"));
    QVERIFY(missing.header()->text().contains("Cannot read the log"));
  }
};

// The tests run in the order they are declared, each building its own study or store, so one can
// also be run alone by name.
QTEST_MAIN(RunStatusTest)
#include "run_status_test.moc"
