// The desktop's background pools: its own, not Qt's global one (which the
// application waits for at exit), bounded, previews apart from the project's
// work so that stuck previews never hold up a status read, and a quit ends
// the process while a task is stuck on a named pipe.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <cstring>
#include <utility>

#include "desktop/analysis/status_worker.hpp"
#include "desktop/components/preview/data_preview.hpp"
#include "desktop/lib/background_pool.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

constexpr int generous_ms = 60000;
constexpr const char* stuck_child = "--quit-with-a-stuck-task";

// The program's own shape (main.cpp): the application ends, then the
// process, while a task of each pool waits on a pipe no one writes to.
int quit_with_stuck_tasks(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString pipe = QString::fromLocal8Bit(argv[2]);
  for (Background work : {Background::preview, Background::project}) {
    background_pool(work).start([pipe] {
      const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY);  // blocks: no writer
      if (fd >= 0) ::close(fd);
    });
  }
  QTimer::singleShot(100, &app, &QCoreApplication::quit);
  return QApplication::exec();
}

}  // namespace

class BackgroundPoolTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void poolsAreTheDesktopsOwnAndBounded() {
    QThreadPool* previews = &background_pool(Background::preview);
    QThreadPool* project = &background_pool(Background::project);
    QVERIFY(previews != QThreadPool::globalInstance());
    QVERIFY(project != QThreadPool::globalInstance());
    QVERIFY(previews != project);
    for (QThreadPool* pool : {previews, project}) QVERIFY(pool->maxThreadCount() >= 1 && pool->maxThreadCount() <= 4);
  }

  void stuckPreviewsNeverHoldUpStatusReads() {
    testing::TempFolder folder;
    folder.write("p/_container.json", "{}");
    folder.write("p/a/_asset.json", R"({"file": "r.txt"})");
    folder.write("p/a/r.txt", "text\n");
    // Every preview thread taken, and more waiting.
    QThreadPool& previews = background_pool(Background::preview);
    const int stuck = previews.maxThreadCount() + 2;
    // Let go however the test ends; it outlives the tasks waiting on it.
    static QSemaphore semaphore;
    struct Release {
      int count;
      ~Release() { semaphore.release(count); }
    } release{stuck};
    for (int i = 0; i < stuck; ++i) previews.start([] { semaphore.acquire(); });
    DataPreview preview;
    preview.setFile(folder.file("p/a/r.txt"));

    StatusWorker worker;
    QSignalSpy ready(&worker, &StatusWorker::ready);
    worker.refresh(folder.file("p"));
    QVERIFY(ready.wait(generous_ms));
    QVERIFY(preview.loading());

    semaphore.release(std::exchange(release.count, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!preview.loading(), generous_ms);
    QTRY_COMPARE(preview.pages()->currentIndex(), int(DataPreview::text_page));
    QVERIFY(previews.waitForDone(generous_ms));
  }

  void quitEndsTheProcessWhileATaskIsStuck() {
    testing::TempFolder folder;
    const QString pipe = folder.file("pipe");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {stuck_child, pipe});
    const bool ended = child.waitForFinished(generous_ms);
    if (!ended) {
      child.kill();
      child.waitForFinished();
    }
    QVERIFY2(ended, "the process went on after its application ended");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
  }
};

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], stuck_child) == 0)
    exit_leaving_background_work(quit_with_stuck_tasks(argc, argv));
  QApplication app(argc, argv);
  BackgroundPoolTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "background_pool_test.moc"
