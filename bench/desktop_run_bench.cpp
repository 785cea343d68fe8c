// The desktop's analysis figures, on the offscreen platform:
//   status ROOT           computes every Container's status (what `dorv status`
//                         computes) and lays it on one badge per Container;
//                         prints the best of RUNS in ms.
//   preview FILE          shows FILE in the data preview of a window already
//                         on screen: ms until its first rows are painted, and
//                         the longest stall of the event loop meanwhile (a
//                         1 ms timer's largest gap); then once more.
//   hostile FOLDER        writes small hostile files into FOLDER (a 1 MB line,
//                         a million nested JSON brackets, 1 MB of Markdown
//                         brackets, a JSON array of 4 million zeros, an SVG
//                         of a million <rect>s) and shows each as `preview`
//                         does, then repaints it once.
//   progress DORV ROOT    runs `DORV run -r ROOT --events F` where each script
//                         writes time.time() to $DORV_CONTAINER_ID/started
//                         first; prints, per Container, ms from the script's
//                         start to its node's status saying running.
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "desktop/analysis/run_events_reader.hpp"
#include "desktop/analysis/run_status.hpp"
#include "desktop/analysis/status_worker.hpp"
#include "desktop/components/preview/data_preview.hpp"
#include "desktop/components/run/status_badge.hpp"
#include "desktop/lib/preview_content.hpp"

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

// `after_ms`: how long the event loop is watched once the preview is shown.
PreviewFigures time_preview(DataPreview& preview, const QString& file, int after_ms = 50) {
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
    QTimer::singleShot(after_ms, &loop, &QEventLoop::quit);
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

// Small hostile files, as a user may have them: each is written into
// `folder` (when not there yet) and shown as in preview_bench.
int hostile_bench(const QString& folder) {
  struct Hostile {
    const char* name;
    std::function<QByteArray()> make;
  };
  const std::vector<Hostile> files = {
      {"line.txt", [] { return QByteArray(1024 * 1024, 'x'); }},
      {"brackets.json", [] { return QByteArray(1000 * 1000, '[') + QByteArray(1000 * 1000, ']'); }},
      {"brackets.md", [] { return QByteArray(1024 * 1024, '['); }},
      {"zeros.json",
       [] {
         QByteArray zeros = "[0";
         zeros.reserve(8 * 1000 * 1000);
         for (int i = 1; i < 4000 * 1000; ++i) zeros += ",0";
         return zeros + "]";
       }},
      {"objects.json",
       [] {
         QByteArray json = "{";
         for (int i = 0; i < 300; ++i)
           json += "\"key " + QByteArray::number(i) + "\": [" + QByteArray("1.5,").repeated(299) + "1],";
         json.chop(1);
         return json + "}";
       }},
      {"rects.svg",
       [] {
         QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000">)";
         for (int i = 0; i < 1000 * 1000; ++i) {
           svg += "<rect x=\"" + QByteArray::number(i % 1000) + "\" y=\"" + QByteArray::number(i / 1000) +
                  "\" width=\"1\" height=\"1\"/>";
         }
         return svg + "</svg>";
       }},
      {"big.png",
       [] {
         QImage image(6000, 6000, QImage::Format_RGB32);
         image.fill(Qt::darkCyan);
         QByteArray png;
         QBuffer buffer(&png);
         buffer.open(QIODevice::WriteOnly);
         image.save(&buffer, "PNG");
         return png;
       }},
      // Large but ordinary: many short lines, long Markdown, empty lines, a wide table.
      {"lines.txt", [] { return QByteArray(79, 'a').append('\n').repeated(13000); }},
      {"notes.md",
       [] {
         return QByteArray("## A heading\n\nSome *words* in a paragraph, with `code` and a [link](x).\n\n")
             .repeated(3000);
       }},
      {"table.md", [] { return "| a | b | c |\n|---|---|---|\n" + QByteArray("| 1 | two | 3.5 |\n").repeated(12000); }},
      {"quotes.md", [] { return QByteArray(200 * 1024, '>') + " x\n"; }},
      {"lists.md",
       [] {
         QByteArray lists;
         for (int i = 0; i < 400; ++i) lists += QByteArray(2 * i, ' ') + "- item\n";
         return lists;
       }},
      {"emphasis.md", [] { return QByteArray("*a **b ").repeated(30000); }},
      {"small-table.md",
       [] { return "| a | b | c |\n|---|---|---|\n" + QByteArray("| 1 | two | 3.5 |\n").repeated(190); }},
      {"newlines.txt", [] { return QByteArray(1024 * 1024, '\n'); }},
      {"wide.csv",
       [] {
         QByteArray row = QByteArray("12.5,").repeated(9999) + "1\n";
         return row.repeated(100);
       }},
  };
  QDir().mkpath(folder);
  DataPreview preview;
  preview.resize(800, 600);
  preview.show();
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  for (const Hostile& hostile : files) {
    const QString file = QDir(folder).filePath(hostile.name);
    if (!QFileInfo::exists(file)) {
      QFile out(file);
      if (!out.open(QIODevice::WriteOnly) || out.write(hostile.make()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
      }
    }
    QElapsedTimer read_clock;
    read_clock.start();
    read_preview(file);
    const qint64 read_ms = read_clock.elapsed();
    // Watched a while after: a long document may go on being laid out.
    const PreviewFigures first = time_preview(preview, file, 1000);
    const PreviewContent& content = preview.content();
    // A repaint alone, as a window moved over it asks for.
    QElapsedTimer paint;
    paint.start();
    preview.repaint();
    const qint64 repaint_ms = paint.elapsed();
    std::printf(
        "hostile: %-14s %9lld bytes: shown in %6lld ms, longest event-loop stall %4lld ms, window thread busy %6.1f "
        "ms, a repaint %3lld ms; reading alone %6lld ms (%zu tree rows, %lld characters of text, %d x %d image)\n",
        hostile.name, QFileInfo(file).size(), first.shown_ms, first.stall_ms, first.gui_cpu_ms, repaint_ms, read_ms,
        content.json.nodes.size(), qint64(content.text.size()), content.image.width(), content.image.height());
    preview.setFile({});
  }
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
  if (args.size() == 3 && args[1] == "hostile") return hostile_bench(args[2]);
  std::fprintf(stderr, "usage: desktop_run_bench status ROOT | preview FILE | hostile FOLDER | progress DORV ROOT\n");
  return 2;
}
