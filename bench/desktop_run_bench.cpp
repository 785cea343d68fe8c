// The desktop's analysis figures, on the offscreen platform:
//   status ROOT           computes every Container's status (what `dorv status`
//                         computes) and lays it on one badge per Container;
//                         prints the best of RUNS in ms.
//   preview FILE          shows FILE in the data preview: ms until its first
//                         rows are on screen, and the longest stall of the
//                         event loop meanwhile (a 1 ms timer's largest gap).
//   progress DORV ROOT    runs `DORV run -r ROOT --events F` where each script
//                         writes time.time() to $DORV_CONTAINER_ID/started
//                         first; prints, per Container, ms from the script's
//                         start to its node's status saying running.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "desktop/components/preview/data_preview.hpp"
#include "desktop/components/run/status_badge.hpp"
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
    new StatusBadge(entry.id, node.get(), node.get());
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

int preview_bench(const QString& file) {
  DataPreview preview;
  preview.resize(800, 600);
  preview.show();
  QElapsedTimer clock, gap;
  qint64 longest = 0, shown_ms = -1;
  QTimer beat;
  beat.setInterval(1);
  QObject::connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
  QObject::connect(&preview, &DataPreview::shown, [&] {
    shown_ms = clock.elapsed();
    // Painted once, as on screen.
    preview.repaint();
    shown_ms = clock.elapsed();
    QTimer::singleShot(50, qApp, &QCoreApplication::quit);
  });
  gap.start();
  beat.start();
  clock.start();
  preview.set_file(file);
  longest = std::max(longest, gap.restart());
  QApplication::exec();
  std::printf("preview: %s (%lld bytes): first rows on screen in %lld ms, longest event-loop stall %lld ms\n",
              qPrintable(file), QFileInfo(file).size(), shown_ms, longest);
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
