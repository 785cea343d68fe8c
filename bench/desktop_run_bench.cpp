// The desktop's analysis figures, on the offscreen platform:
//   status ROOT           computes every Container's status (what `dorv status`
//                         computes) and lays it on one badge per Container;
//                         prints the best of RUNS in ms.
//   preview FILE          shows FILE in the data preview of a window already
//                         on screen: ms until its first rows are painted, and
//                         the longest stall of the event loop meanwhile (a
//                         1 ms timer's largest gap); then once more.
//   progress DORV ROOT    runs `DORV run -r ROOT --events F` where each script
//                         writes time.time() to $DORV_CONTAINER_ID/started
//                         first; prints, per Container, ms from the script's
//                         start to its node's status saying running.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "desktop/components/preview/data_preview.hpp"
#include "desktop/components/run/status_badge.hpp"
#include "desktop/lib/preview_content.hpp"
#include "desktop/lib/run_events_reader.hpp"
#include "desktop/lib/run_status.hpp"
#include "desktop/lib/status_worker.hpp"

using namespace dorv::desktop;

namespace {

int status_bench(const QString& root, int runs) {
  RunStatus store;
  // One badge per Container, as drawn nodes hold them (made before timing).
  const StatusSnapshot first = compute_status(root);
  if (!first.error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(first.error));
    return 1;
  }
  QWidget holder;
  std::vector<std::unique_ptr<QWidget>> nodes;
  for (const auto& entry : first.containers) {
    auto node = std::make_unique<QWidget>(&holder);
    new StatusBadge(entry.id, node.get(), &store);
    nodes.push_back(std::move(node));
  }
  double best = 1e18;
  std::size_t out_of_date = 0;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer clock;
    clock.start();
    const StatusSnapshot snapshot = compute_status(root);
    store.apply(snapshot);
    best = std::min(best, clock.nsecsElapsed() / 1e6);
    out_of_date = std::count_if(snapshot.containers.begin(), snapshot.containers.end(),
                                [](const StatusSnapshot::Entry& e) { return e.reason.has_value(); });
  }
  std::printf("status: %zu Containers (%zu out of date), computed and shown in %.1f ms (best of %d)\n",
              first.containers.size(), out_of_date, best, runs);
  return 0;
}

// One preview of `file` in `preview`, already on screen: ms until its first
// rows are painted, the longest event-loop stall meanwhile and when it began.
struct PreviewFigures {
  qint64 shown_ms = -1;
  qint64 stall_ms = 0;
  qint64 stall_at_ms = 0;
  double gui_cpu_ms = 0;  // the window's thread on a processor meanwhile
};

// This thread's processor time: on a loaded machine a stall may be another
// program's turn, this is not.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

PreviewFigures time_preview(DataPreview& preview, const QString& file) {
  PreviewFigures figures;
  double cpu_start = 0;
  QElapsedTimer clock, gap;
  QTimer beat;
  beat.setInterval(1);
  const auto note_gap = [&] {
    const qint64 ms = gap.restart();
    if (ms > figures.stall_ms) {
      figures.stall_ms = ms;
      figures.stall_at_ms = clock.elapsed() - ms;
    }
  };
  QObject::connect(&beat, &QTimer::timeout, note_gap);
  QEventLoop loop;
  const auto shown = QObject::connect(&preview, &DataPreview::shown, [&] {
    // Painted once, as on screen.
    preview.repaint();
    figures.shown_ms = clock.elapsed();
    figures.gui_cpu_ms = thread_cpu_ms() - cpu_start;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
  });
  cpu_start = thread_cpu_ms();
  clock.start();
  gap.start();
  beat.start();
  preview.setFile(file);
  note_gap();
  loop.exec();
  QObject::disconnect(shown);
  return figures;
}

int preview_bench(const QString& file) {
  DataPreview preview;
  preview.resize(800, 600);
  preview.show();
  // The window is on screen before a file is chosen: its first paint (fonts,
  // style) is not the preview's.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QElapsedTimer read_clock;
  read_clock.start();
  const PreviewContent content = read_preview(file);
  const qint64 read_ms = read_clock.elapsed();
  const PreviewFigures first = time_preview(preview, file);
  preview.setFile({});
  const PreviewFigures again = time_preview(preview, file);
  std::printf(
      "preview: %s (%lld bytes, %zu rows x %lld columns shown): first rows on screen in %lld ms, longest event-loop "
      "stall %lld ms (at %lld ms), window thread busy %.1f ms; shown again: %lld ms, stall %lld ms, busy %.1f ms; "
      "reading alone %lld ms\n",
      qPrintable(file), QFileInfo(file).size(), content.table.rows.size(), qsizetype(content.table.header.size()),
      first.shown_ms, first.stall_ms, first.stall_at_ms, first.gui_cpu_ms, again.shown_ms, again.stall_ms,
      again.gui_cpu_ms, read_ms);
  return 0;
}

int progress_bench(const QString& dorv, const QString& root) {
  QTemporaryDir work;
  const QString events = work.filePath("events.jsonl");
  RunStatus store;
  RunEventsReader reader;
  QObject::connect(&reader, &RunEventsReader::event, &store, &RunStatus::apply_event);
  std::map<QString, qint64> seen;  // Container -> ms since the epoch its status said running
  QObject::connect(&store, &RunStatus::changed, [&](const QString& id) {
    const ContainerRunStatus* status = store.get(id);
    if (status && status->progress == RunProgress::running && !seen.count(id)) {
      seen[id] = QDateTime::currentMSecsSinceEpoch();
    }
  });
  QProcess run;
  QObject::connect(&run, &QProcess::finished, [&] {
    reader.finish();
    qApp->quit();
  });
  reader.follow(events);
  run.start(dorv, {"run", "-r", root, "--events", events});
  QApplication::exec();
  std::vector<double> delays;
  for (const auto& [id, at] : seen) {
    QFile started(QDir(id).filePath("started"));
    if (!started.open(QIODevice::ReadOnly)) continue;
    const double script_ms = started.readAll().trimmed().toDouble() * 1000;
    delays.push_back(at - script_ms);
  }
  std::sort(delays.begin(), delays.end());
  if (delays.empty()) {
    std::printf("progress: no script start recorded\n");
    return 1;
  }
  std::printf("progress: %zu scripts; node said running %.0f ms (median), %.0f ms (worst) after its script started\n",
              delays.size(), delays[delays.size() / 2], delays.back());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const int runs = qEnvironmentVariableIsSet("RUNS") ? qEnvironmentVariableIntValue("RUNS") : 5;
  if (args.size() == 3 && args[1] == "status") return status_bench(args[2], runs);
  if (args.size() == 3 && args[1] == "preview") return preview_bench(args[2]);
  if (args.size() == 4 && args[1] == "progress") return progress_bench(args[2], args[3]);
  std::fprintf(stderr, "usage: desktop_run_bench status ROOT | preview FILE | progress DORV ROOT\n");
  return 2;
}
