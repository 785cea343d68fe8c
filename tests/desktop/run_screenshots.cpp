// Renders the analysis views to PNG files for a look by eye:
//   desktop_run_screenshots OUT_FOLDER
// status badges after a file changed, a run in progress, a cancelled run, a
// CSV preview with its plot, and a failed script's log. Runs the build's `dorv`.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <functional>

#include "desktop/analysis/run_status.hpp"
#include "desktop/analysis/status_worker.hpp"
#include "desktop/components/messages/message_dialog.hpp"
#include "desktop/components/preview/data_preview.hpp"
#include "desktop/components/project/analysis_controls.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/run/log_viewer.hpp"
#include "desktop/interface/dorv_desktop_interface.hpp"
#include "desktop/lib/style_sheets.hpp"
#include "support/gui_support.hpp"
#include "support/screenshots.hpp"

using namespace dorv::desktop;

namespace {

// The analysis views settle for 100 ms before they are taken.
bool save(QWidget* widget, const QDir& out, const QString& name) {
  return testing::save_screenshot(widget, out, name, 100);
}

// The one script that each container runs. SHOT_SLEEP sets its length in seconds, 0 when unset,
// and it exits with 3 and a traceback on stderr when the container's readings.csv holds the text
// "bad". A container without that file prints its line and succeeds.
const QByteArray script = R"(import os, sys, time
here = os.environ['DORV_CONTAINER_ID']
time.sleep(float(os.environ.get('SHOT_SLEEP', '0')))
print('reading', os.path.join(here, 'readings.csv'))
readings = os.path.join(here, 'readings.csv')
if os.path.exists(readings) and 'bad' in open(readings).read():
    sys.stderr.write('Traceback (most recent call last):\n  File "qc.py", line 9, in <module>\nValueError: bad reading in ' + readings + '\n')
    sys.exit(3)
)";

void write_study(const testing::TempFolder& folder) {
  folder.write("qc.py", script);
  const QStringList containers = {"",       "site-a",      "site-a/day1", "site-a/day2", "site-a/day3",
                                  "site-b", "site-b/day1", "site-b/day2"};
  // The empty entry is the study's root. "site-a/day1" gives the prefix "study/site-a/day1/" and
  // the name "day1", the part after the last slash.
  for (const QString& container : containers) {
    const QString prefix = "study/" + (container.isEmpty() ? QString() : container + "/");
    const QString name = container.isEmpty() ? QStringLiteral("Field study") : container.section('/', -1);
    folder.write(prefix + "_container.json", "{\"name\": \"" + name.toUtf8() + "\"}");
    // Each container names the same qc.py by its full path, so one file serves all eight.
    folder.write(prefix + "_scripts.json",
                 "[{\"script\": \"" + folder.file("qc.py").toUtf8() + "\", \"priority\": 0, \"autorun\": true}]");
    // Only the day folders get readings, and so only they can be made to fail later.
    if (container.contains("day")) folder.write(prefix + "readings.csv", "t,v\n1,2\n");
  }
}

using testing::wait_for;

// Waits for the run to end and then for the status worker, which has its own busy state: badges
// can still change after the analysis is ready. The last 300 ms let the views repaint.
void wait_ready(DorvProject* project) {
  wait_for([project] { return project->analysis_state() == dorv::desktop::AnalysisState::ready; }, 120000);
  wait_for([project] { return !project->statusWorker()->busy(); }, 60000);
  QTest::qWait(300);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: desktop_run_screenshots OUT_FOLDER\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QDir().mkpath(out.path());
  testing::SettingsScope settings;
  testing::TempFolder bin;
  // The link gives the build's program the plain name `dorv`, and its folder goes first in PATH,
  // so a lookup by name finds this build before an installed one. Child processes inherit both
  // variables, so they are set before the first run.
  QFile::link(QStringLiteral(DORV_PROGRAM), bin.file("dorv"));
  qputenv("PATH", bin.path().toUtf8() + ':' + qgetenv("PATH"));
  qputenv("HOME", bin.path().toUtf8());
  bool ok = true;

  testing::TempFolder folder;
  write_study(folder);
  QMainWindow window;
  auto* interface =
      new DorvDesktopInterface(&window, QStringLiteral("resources/base"), false, {}, folder.file("study"));
  window.setCentralWidget(interface);
  window.resize(1300, 760);
  window.show();
  auto* project = interface->findChild<DorvProject*>();
  // The actions below work on the project as read, so the read has to finish first.
  testing::wait_until_read(*project->document());

  // Status: one run of everything, then a day's readings change on disk.
  project->analysisControls()->changedAction()->trigger();
  wait_ready(project);
  // One more row than the first run saw, in one day only, so that day's status can differ from its
  // neighbours'.
  folder.write("study/site-a/day2/readings.csv", "t,v\n1,2\n3,4\n");
  project->refreshStatus();
  wait_ready(project);
  // save() stands to the left of && so that this picture is still taken after an earlier one
  // failed.
  ok = save(&window, out, QStringLiteral("status_badges")) && ok;

  // A run in progress: slow scripts, one of them failing, keep going.
  qputenv("SHOT_SLEEP", "2");
  // This text makes the script of site-b/day1 exit with 3, and its log is shown further down.
  folder.write("study/site-b/day1/readings.csv", "bad\n");
  project->analysisControls()->keepGoingAction()->setChecked(true);
  project->analysisControls()->wholeAction()->trigger();
  // A fixed wait, since the picture must fall inside the run. Each script sleeps 2 s, so some can
  // have ended after 7 s.
  QTest::qWait(7000);
  ok = save(&window, out, QStringLiteral("run_in_progress")) && ok;
  wait_ready(project);
  // Cleared only once the run is over, since scripts started later would inherit the sleep.
  qunsetenv("SHOT_SLEEP");

  // The failure's log.
  const ContainerRunStatus* failed = project->runStatus()->get(folder.file("study/site-b/day1"));
  if (failed != nullptr && !failed->last_logs.isEmpty() && !failed->last_logs.front().log.isEmpty()) {
    LogViewer viewer(failed->last_logs.front().log);
    viewer.resize(700, 320);
    ok = save(&viewer, out, QStringLiteral("log_viewer")) && ok;
  } else {
    std::fprintf(stderr, "no log of the failed script\n");
    ok = false;
  }

  // A run cancelled while a script sleeps: no node keeps a progress look, and
  // the end is a warning.
  interface->messages()->close();
  qputenv("SHOT_SLEEP", "3");
  project->analysisControls()->keepGoingAction()->setChecked(false);
  project->analysisControls()->wholeAction()->trigger();
  // Shorter than the 3 s sleep, so the click on the button comes while scripts are still asleep.
  QTest::qWait(2000);
  project->analysisControls()->button()->click();
  wait_ready(project);
  qunsetenv("SHOT_SLEEP");
  interface->messages()->resize(420, 200);
  ok = testing::save_side_by_side(&window, interface->messages(), out, QStringLiteral("run_cancelled")) && ok;
  interface->messages()->close();

  // A CSV preview with its plot.
  QByteArray csv = "time,temperature,humidity,site\n";
  // Row 0 is "0,12.00,80.0,south"; odd rows are north.
  for (int i = 0; i < 120; ++i) {
    csv += QByteArray::number(i) + ',' + QByteArray::number(12 + 6 * std::sin(i / 10.0), 'f', 2) + ',' +
           QByteArray::number(60 + 20 * std::cos(i / 17.0), 'f', 1) + (i % 2 ? ",north\n" : ",south\n");
  }
  folder.write("readings.csv", csv);
  DataPreview preview;
  preview.resize(620, 640);
  preview.setFile(folder.file("readings.csv"));
  // The column boxes are filled from the file. Before it is loaded findText() would return -1,
  // which selects nothing.
  wait_for([&preview] { return !preview.loading(); }, 30000);
  QTest::qWait(100);
  preview.yColumn()->setCurrentIndex(preview.yColumn()->findText(QStringLiteral("temperature")));
  preview.xColumn()->setCurrentIndex(preview.xColumn()->findText(QStringLiteral("time")));
  preview.plotStyle()->setCurrentIndex(1);
  ok = save(&preview, out, QStringLiteral("csv_preview")) && ok;
  return ok ? 0 : 1;
}
