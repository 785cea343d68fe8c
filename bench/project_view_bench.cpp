// Times the desktop's "Project" tab on a project: from setting the root to
// the tree's treeInitialized signal and the first paint of the view, against
// parsing the same project alone.
//   project_view_bench PROJECT [RUNS]     (QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QFileSystemModel>
#include <QPixmap>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "controller/parser/dorv_parser.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROJECT [RUNS]\n", argv[0]);
    return 2;
  }
  const QString project = QString::fromLocal8Bit(argv[1]);
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

  double parse_best = 1e300;
  std::size_t containers = 0;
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
  for (int run = 0; run < runs; ++run) {
    QFileSystemModel model;
    auto view = std::make_unique<dorv::desktop::DorvProject>(&model);
    view->resize(1000, 600);
    QApplication::processEvents();
    double initialised = 0;
    Clock::time_point start;
    QObject::connect(view->tree(), &dorv::desktop::DorvProjectTree::treeInitialized,
                     [&] { initialised = seconds_since(start); });
    start = Clock::now();
    model.setRootPath(project);
    // The first paint: pending layouts, then the view drawn as it shows.
    QApplication::processEvents();
    const QPixmap picture = view->grab();
    const double painted = seconds_since(start);
    containers = view->tree()->states().size();
    init_best = std::min(init_best, initialised);
    paint_best = std::min(paint_best, painted);
    view.reset();
    QApplication::processEvents();
  }
  std::printf("containers:                 %zu\n", containers);
  std::printf("parse alone:                %.3f s\n", parse_best);
  std::printf("root set to treeInitialized: %.3f s\n", init_best);
  std::printf("... and the first paint:     %.3f s (goal < 0.5 s)\n", paint_best);
  std::printf("ratio to parsing alone:      %.1f\n", paint_best / parse_best);
  return 0;
}
