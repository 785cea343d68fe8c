// Times the desktop's "Project" tab on a project (offscreen): from setting the
// root to the tree's treeInitialized signal, the first paint of the view and
// the badges (every Container's status known), with the longest the window
// did not answer meanwhile, against parsing the same project alone, and the pieces of a load beyond
// parsing (model, layout, watching, status) apart; then a change of the preview field,
// panning across the whole width in 100 painted steps, the overview, and the
// resident memory after the first paint.
// With DORV_VIEW_PNG set, pictures of the view at 100%, zoomed out a little
// and fitted are written to that prefix, to be looked at.
//   project_view_bench PROJECT [RUNS]     (QT_QPA_PLATFORM=offscreen; PIECES=0: no pieces)
#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "controller/parser/dorv_parser.hpp"
#include "desktop/analysis/run_status.hpp"
#include "desktop/analysis/status_worker.hpp"
#include "desktop/components/metadata/container_preview_combo_box.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/project_tree/tree_layout.hpp"
#include "desktop/document/project_document.hpp"
#include "desktop/document/project_watcher.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 where there is none.
long status_kb(const char* key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(key)) return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLong();
  }
  return 0;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Paints the view as the screen would after pending events.
void paint(QWidget& widget) {
  QApplication::processEvents();
  const QPixmap picture = widget.grab();
  (void)picture;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROJECT [RUNS]\n", argv[0]);
    return 2;
  }
  const QString project = QString::fromLocal8Bit(argv[1]);
  const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);

  double parse_best = 1e300;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    auto root = dorv::controller::DorvParser::parse_as_project(project.toStdString());
    parse_best = std::min(parse_best, seconds_since(start));
    if (!root) {
      std::fprintf(stderr, "%s is not a Container folder\n", argv[1]);
      return 1;
    }
  }

  double init_best = 1e300;
  double paint_best = 1e300;
  double badges_best = 1e300;
  double stall_worst = 0;
  long rss_kb = 0;
  std::size_t containers = 0;
  for (int run = 0; run < runs; ++run) {
    auto view = std::make_unique<dorv::desktop::DorvProject>();
    view->resize(1000, 600);
    view->show();
    QApplication::processEvents();
    double initialised = 0;
    Clock::time_point start;
    QObject::connect(view->tree(), &dorv::desktop::DorvProjectTree::treeInitialized,
                     [&] { initialised = seconds_since(start); });
    // The window's event loop turns every few milliseconds while it answers.
    QTimer ticker;
    ticker.setInterval(5);
    Clock::time_point last_tick;
    double stall = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      stall = std::max(stall, seconds_since(last_tick));
      last_tick = Clock::now();
    });
    start = Clock::now();
    last_tick = start;
    ticker.start();
    view->document()->open(project);
    while (initialised == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    paint(*view);
    const double painted = seconds_since(start);
    dorv::desktop::RunStatus* badges = view->runStatus();
    while (!badges->known()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double known = seconds_since(start);
    ticker.stop();
    stall = std::max(stall, seconds_since(last_tick));
    containers = view->tree()->states().size();
    init_best = std::min(init_best, initialised);
    paint_best = std::min(paint_best, painted);
    badges_best = std::min(badges_best, known);
    stall_worst = std::max(stall_worst, stall);
    if (run + 1 < runs) {
      view.reset();
      QApplication::processEvents();
      continue;
    }

    // The last run goes on: memory now, then the interactive figures.
    rss_kb = status_kb("VmRSS");
    dorv::desktop::DorvProjectTree* tree = view->tree();
    const QString pictures = qEnvironmentVariable("DORV_VIEW_PNG");
    if (!pictures.isEmpty()) {
      // A family three generations down: one child selected, a neighbour collapsed.
      auto& family = tree->root()->descendant_from_path({1, 0, 0});
      const auto id = [](const dorv::controller::Container& node) { return QString::fromStdString(node.id()); };
      // A made-up status to colour by, once the real one (nothing run yet)
      // has arrived: one branch out of date below a changed file, one failed
      // at its last run, the rest up to date.
      while (view->statusWorker()->busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      QApplication::processEvents();
      dorv::desktop::StatusSnapshot snapshot;
      const auto starts_with = [](const std::vector<std::size_t>& path, std::vector<std::size_t> prefix) {
        return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
      };
      for (const auto& [container, state] : tree->states()) {
        dorv::desktop::StatusSnapshot::Entry entry{container, std::nullopt, {}, true};
        if (starts_with(state.index_path, {2, 1})) entry.reason = QStringLiteral("file changed");
        if (state.index_path.size() < 2 && (state.index_path.empty() || state.index_path[0] == 2))
          entry.reason = QStringLiteral("child out of date");
        if (starts_with(state.index_path, {5, 3, 2})) snapshot.last[container].result = QStringLiteral("failed");
        snapshot.containers.push_back(entry);
      }
      view->runStatus()->apply(snapshot);
      view->previewBox()->setCurrentType(dorv::controller::ContainerFields::type);
      if (family.children.size() > 1) view->select_container(id(*family.children[1]));
      tree->toggle_visible(id(tree->root()->descendant_from_path({1, 0, 1})), false);
      tree->centerOn(id(family));
      QApplication::processEvents();
      view->grab().save(pictures + "-zoomed.png");
      tree->setScale(0.3);
      tree->centerOn(id(family));
      QApplication::processEvents();
      view->grab().save(pictures + "-zoomed-out.png");
      tree->fit();
      QApplication::processEvents();
      view->grab().save(pictures + "-overview.png");
      tree->setScale(1.0);
      tree->toggle_visible(id(tree->root()->descendant_from_path({1, 0, 1})), true);
      view->clear_all_selections();
      view->center();
    }
    // The watcher hands its paths to the system between events for a while
    // after opening: the figures below are the view's own, after that.
    while (!view->watcher()->settled()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::vector<double> previews;
    const dorv::controller::ContainerFields fields[] = {dorv::controller::ContainerFields::type,
                                                        dorv::controller::ContainerFields::assets,
                                                        dorv::controller::ContainerFields::tags};
    for (int i = 0; i < 6; ++i) {
      const auto step = Clock::now();
      view->previewBox()->setCurrentType(fields[i % 3]);
      paint(*tree->viewport());
      previews.push_back(seconds_since(step));
    }
    std::vector<double> pans;
    QScrollBar* across = tree->horizontalScrollBar();
    across->setValue(0);
    paint(*tree->viewport());
    for (int i = 1; i <= 100; ++i) {
      const auto step = Clock::now();
      across->setValue(static_cast<int>(static_cast<long long>(across->maximum()) * i / 100));
      paint(*tree->viewport());
      pans.push_back(seconds_since(step));
    }
    const std::size_t live = tree->liveNodes();
    auto step = Clock::now();
    tree->fit();
    paint(*tree->viewport());
    const double overview = seconds_since(step);
    std::vector<double> overview_pans;
    for (double zoom : {0.01, 0.05, 0.2}) {
      tree->setScale(zoom);
      across->setValue(0);
      paint(*tree->viewport());
      for (int i = 1; i <= 20; ++i) {
        step = Clock::now();
        across->setValue(static_cast<int>(static_cast<long long>(across->maximum()) * i / 20));
        paint(*tree->viewport());
        overview_pans.push_back(seconds_since(step));
      }
    }
    step = Clock::now();
    tree->setScale(1.0);
    paint(*tree->viewport());
    const double back = seconds_since(step);

    const double fitted = tree->fitScale();
    // Its watches are the system's to give again.
    view.reset();
    QApplication::processEvents();

    // The pieces of a load apart, once each: where the time beyond parsing goes.
    double model_s = 0;
    double layout_s = 0;
    double watch_s = 0;
    double watch_call_s = 0;
    double watch_stall_s = 0;
    qsizetype watched = 0;
    double status_s = 0;
    double status_again_s = 0;
    // PIECES=0 skips them (two more readings of a very large project). Last,
    // so that the memory figures above are the view's alone.
    const bool pieces = qEnvironmentVariable("PIECES") != QStringLiteral("0");
    if (pieces) {
      auto root = dorv::controller::DorvParser::parse_as_project(project.toStdString());
      dorv::desktop::ProjectDocument model;
      auto start = Clock::now();
      model.set_root(root);
      model_s = seconds_since(start);
      start = Clock::now();
      const auto laid = dorv::desktop::layout_tree(*root, model.states());
      layout_s = seconds_since(start);
      dorv::desktop::ProjectWatcher watcher;
      start = Clock::now();
      watcher.watch(root.get());
      watch_call_s = seconds_since(start);
      // Until every path is watched; the longest the window waits meanwhile.
      while (!watcher.settled()) {
        // What is there to do now, timed; then a pause, not counted.
        const auto turn = Clock::now();
        QApplication::processEvents();
        watch_stall_s = std::max(watch_stall_s, seconds_since(turn));
        QThread::msleep(2);
      }
      watch_s = seconds_since(start);
      watched = watcher.watched().size();
      start = Clock::now();
      dorv::desktop::StatusCache cache;
      const auto status = dorv::desktop::compute_status(project, cache);
      status_s = seconds_since(start);
      // Read again as after a data file changed: the project and the state kept.
      start = Clock::now();
      const auto again = dorv::desktop::compute_status(project, cache);
      status_again_s = seconds_since(start);
    }

    std::printf("containers:                  %zu\n", containers);
    std::printf("parse alone:                 %.3f s\n", parse_best);
    std::printf("root set to treeInitialized: %.3f s\n", init_best);
    std::printf("... and the first paint:     %.3f s\n", paint_best);
    std::printf("ratio to parsing alone:      %.2f (goal <= 1.5)\n", paint_best / parse_best);
    std::printf("... and the badges:          %.3f s\n", badges_best);
    std::printf("window unanswered at most:   %.1f ms (goal <= 50 ms)\n", 1000 * stall_worst);
    if (pieces) {
      std::printf("  model states:              %.3f s\n", model_s);
      std::printf("  layout:                    %.3f s\n", layout_s);
      std::printf(
          "  watching for changes:      %.3f s until %lld paths are watched, in the background (%.3f s before\n"
          "                             watch() returns, the window waits %.1f ms at most meanwhile)\n",
          watch_s, static_cast<long long>(watched), watch_call_s, 1000 * watch_stall_s);
      std::printf("  status (worker thread):    %.3f s\n", status_s);
      std::printf("  ... read again, kept:      %.3f s (the project and the state kept)\n", status_again_s);
    }
    std::printf("resident after first paint:  %ld kB\n", rss_kb);
    std::printf("preview field change:        %.1f ms median, %.1f ms worst (goal < 50 ms)\n", 1000 * median(previews),
                1000 * *std::max_element(previews.begin(), previews.end()));
    std::printf("pan step at 100%%, painted:   %.1f ms median, %.1f ms worst of 100 (goal < 16 ms)\n",
                1000 * median(pans), 1000 * *std::max_element(pans.begin(), pans.end()));
    std::printf("node widgets alive:          %zu\n", live);
    std::printf("zoom to fit, painted:        %.1f ms (scale %.5f)\n", 1000 * overview, fitted);
    std::printf("pan step zoomed out:         %.1f ms median, %.1f ms worst\n", 1000 * median(overview_pans),
                1000 * *std::max_element(overview_pans.begin(), overview_pans.end()));
    std::printf("back to 100%%, painted:       %.1f ms\n", 1000 * back);
    std::printf("peak resident:               %ld kB\n", status_kb("VmHWM"));
  }
  return 0;
}
