// The File menu: New Project, Open Project, Open Recent (kept in the
// settings, missing roots greyed), Close Project and Quit, and the window
// title naming the project.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>

#include "core/json.hpp"
#include "desktop/components/file_tree/dorv_file_tree.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/interface/dorv_desktop_interface.hpp"
#include "desktop/interface/window_title.hpp"
#include "desktop/lib/desktop_settings.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::core::Json;

namespace {

// A file that cannot be opened comes back as a null Json, so a test checks is_object() before it
// reads keys from the result.
Json read_json(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return nullptr;
  return Json::parse(in.readAll().toStdString());
}

// Compares the whole text, trailing dots included. Without a match the result is null, and callers
// use it at once, so the entry they name has to be in the menu.
QAction* item(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

// A separator becomes "-", so one list comparison checks the entries, their order and where the
// line falls.
QStringList texts(QMenu* menu) {
  QStringList out;
  for (QAction* action : menu->actions()) out << (action->isSeparator() ? QString("-") : action->text());
  return out;
}

// Answers for the folder chooser and the Container dialog, in turn.
struct Answers {
  // Taken from the front, one for each time the chooser is asked. Once the list is empty the
  // answer is an empty QString, which stands for cancelling.
  QStringList folders;
  // A nullopt entry is a cancelled dialog, and so is an empty list; an entry with a result is a
  // submitted one.
  QList<std::optional<ContainerDialogResult>> dialogs;
  int offers = 0;
  // The lambdas hold a pointer to this object and read its lists when they are called. So a test
  // may fill the lists after the interface is built, but the Answers must outlive the interface:
  // the tests declare it before the window.
  RootPrompts prompts() {
    RootPrompts out;
    out.choose_folder = [this](QWidget*, const QString&) {
      return folders.isEmpty() ? QString() : folders.takeFirst();
    };
    out.offer_container = [this](QWidget*, const QString&) {
      ++offers;
      return true;
    };
    out.container_dialog = [this](QWidget*, const QString&) -> std::optional<ContainerDialogResult> {
      return dialogs.isEmpty() ? std::nullopt : dialogs.takeFirst();
    };
    return out;
  }
};

}  // namespace

// The menu tests each build a window of their own and drive the interface by triggering the menu's
// actions, with Answers standing in for the modal dialogs. The title table needs no window. The
// settings are shared by all of them through the one SettingsScope member, which is why init() has
// to empty them.
class FileMenuTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // Qt Test calls this before each test function, and before each row of a table, so a root or a
  // recent list stored by one test does not reach the next.
  void init() { QSettings().clear(); }

  void theMenuAndItsKeys() {
    Answers answers;
    QMainWindow window;
    // No folder is queued, so the prompt at the start is cancelled and no root opens. That is why
    // the recent list below holds only its placeholder.
    auto* interface = new DorvDesktopInterface(&window, {}, false, answers.prompts());
    testing::wait_until_read(*interface->project()->document());
    window.setCentralWidget(interface);
    QCOMPARE(window.menuBar()->actions().front()->menu(), interface->fileMenu());
    QCOMPARE(texts(interface->fileMenu()),
             (QStringList{"New Project...", "Open Project...", "Open Recent", "Close Project", "-", "Quit"}));
    QCOMPARE(item(interface->fileMenu(), "New Project...")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(item(interface->fileMenu(), "Open Project...")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(item(interface->fileMenu(), "Quit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Nothing opened yet.
    QCOMPARE(texts(interface->recentMenu()), QStringList{"No recent projects"});
  }

  // The project's name on one line before the path; no name, the path alone.
  void titleNamesTheProject_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("name") << "Field study"
                          << "Field study | Dorv Desktop | /data/p";
    // A run of white space becomes one space and the ends are trimmed: the tab and the blank
    // before 2026 give a single space, and the final carriage return disappears.
    QTest::newRow("line breaks and tabs") << "Field\nstudy\t 2026\r"
                                          << "Field study 2026 | Dorv Desktop | /data/p";
    // 0x07 is a control character but not white space, so QString::simplified() alone would leave
    // it in the title. It has to come out as a space.
    QTest::newRow("control characters") << QString("a") + QChar(0x07) + "b"
                                        << "a b | Dorv Desktop | /data/p";
    QTest::newRow("empty") << ""
                           << "Dorv Desktop | /data/p";
    // A name that is empty after trimming counts as no name, so no leading " | " is left behind.
    QTest::newRow("only white space") << " \n "
                                      << "Dorv Desktop | /data/p";
  }
  void titleNamesTheProject() {
    QFETCH(QString, name);
    QFETCH(QString, title);
    // The Os is passed in, so the result does not depend on the platform that runs the test.
    QCOMPARE(window_title_for_project(name, "/data/p", dorv::core::Os::posix), title);
  }

  // New Project: a plain folder becomes the root Container with what the
  // dialog gave; cancelling the dialog writes nothing; a Container opens as it is.
  void newProjectMakesTheRootContainer() {
    testing::TempFolder folder;
    // The .keep files are there to create the folders; neither folder has a _container.json, so
    // both count as plain.
    folder.write("fresh/.keep", "");
    folder.write("kept/.keep", "");
    folder.write("existing/_container.json", R"({"name": "Old study"})");
    Answers answers;
    QMainWindow window;
    auto* interface = new DorvDesktopInterface(&window, {}, false, answers.prompts());  // the start is cancelled
    testing::wait_until_read(*interface->project()->document());
    window.setCentralWidget(interface);
    // Set only after the interface is built, since the prompt at the start would otherwise take
    // "kept". The order matches the three triggers below.
    answers.folders = {folder.file("kept"), folder.file("fresh"), folder.file("existing")};
    // Two answers for three folders: "kept" gets the cancelled dialog, "fresh" the submitted one,
    // and "existing" should not open a dialog at all.
    answers.dialogs = {std::nullopt, ContainerDialogResult{Json{{"name", "Field study"}, {"type", "study"}}, false}};

    item(interface->fileMenu(), "New Project...")->trigger();  // the dialog is cancelled
    QVERIFY(!QFile::exists(folder.file("kept/_container.json")));

    item(interface->fileMenu(), "New Project...")->trigger();
    const Json made = read_json(folder.file("fresh/_container.json"));
    QVERIFY(made.is_object());
    QCOMPARE(made.value("name", std::string()), std::string("Field study"));
    QCOMPARE(made.value("type", std::string()), std::string("study"));
    // The root has changed by the time trigger() returns, but the project's name has to be read
    // first, so the test waits for the document before it checks the title.
    QCOMPARE(interface->root(), folder.file("fresh"));
    QVERIFY(testing::wait_until_read(*interface->project()->document()));
    QCOMPARE(window.windowTitle(), "Field study | Dorv Desktop | " + folder.file("fresh"));
    QCOMPARE(answers.offers, 0);  // a new project is not offered: it is asked for

    // Kept as bytes, so that even a rewrite with the same keys in another layout would be noticed.
    const QByteArray before = folder.read("existing/_container.json");
    item(interface->fileMenu(), "New Project...")->trigger();
    QCOMPARE(interface->root(), folder.file("existing"));
    QCOMPARE(folder.read("existing/_container.json"), before);
    QVERIFY(testing::wait_until_read(*interface->project()->document()));
    QCOMPARE(window.windowTitle(), "Old study | Dorv Desktop | " + folder.file("existing"));
  }

  // Every opened root goes first in the recent list, ten at most; a missing
  // one is greyed and says so; choosing one opens it; Close empties the window.
  void openRecentAndClose() {
    testing::TempFolder folder;
    QStringList roots;
    // Twelve roots, p0 to p11, are two more than the list keeps. Each is named after its folder,
    // so a title shows which one is open.
    for (int i = 0; i < 12; ++i) {
      const QString name = QString("p%1").arg(i);
      folder.write(name + "/_container.json", QByteArray("{\"name\": \"") + name.toUtf8() + "\"}");
      roots << folder.file(name);
    }
    Answers answers;
    answers.folders = roots;
    QMainWindow window;
    auto* interface = new DorvDesktopInterface(&window, {}, false, answers.prompts());  // opens p0
    testing::wait_until_read(*interface->project()->document());
    window.setCentralWidget(interface);
    // Starts at 1 because the start has already taken p0 from the queue; each trigger takes the
    // next folder, up to p11.
    for (int i = 1; i < 12; ++i) item(interface->fileMenu(), "Open Project...")->trigger();
    QCOMPARE(interface->root(), roots[11]);
    // Removed after it was opened, so its entry is already in the recent list and has to stay
    // there, greyed.
    QDir(roots[10]).removeRecursively();

    // Deleting the folder on disk does not go through the interface, so the menu is rebuilt here
    // before its entries are checked.
    interface->update_recent_menu();
    QStringList expected;
    // Newest first, from p11 down to p2: ten entries, with p0 and p1 pushed out.
    for (int i = 11; i >= 2; --i) expected << roots[i];
    QCOMPARE(texts(interface->recentMenu()), expected);
    QCOMPARE(DesktopSettings::load().recent_roots, expected);
    // Cannot be null here: the comparison of the whole menu above has already found this text, and
    // a failed QCOMPARE leaves the test.
    QAction* gone = item(interface->recentMenu(), roots[10]);
    QVERIFY(!gone->isEnabled());
    QCOMPARE(gone->toolTip(), roots[10] + " is no longer there.");
    QVERIFY(item(interface->recentMenu(), roots[5])->isEnabled());

    // p5 is in the middle of a full list, so this checks that a root opened again moves to the
    // front without pushing another out.
    item(interface->recentMenu(), roots[5])->trigger();
    QCOMPARE(interface->root(), roots[5]);
    QVERIFY(testing::wait_until_read(*interface->project()->document()));
    QCOMPARE(window.windowTitle(), "p5 | Dorv Desktop | " + roots[5]);
    QCOMPARE(DesktopSettings::load().recent_roots.front(), roots[5]);
    QCOMPARE(DesktopSettings::load().recent_roots.count(roots[5]), 1);  // moved, not repeated
    QCOMPARE(DesktopSettings::load().recent_roots.size(), 10);

    item(interface->fileMenu(), "Close Project")->trigger();
    QCOMPARE(interface->root(), QString());
    QCOMPARE(window.windowTitle(), QString("Dorv Desktop"));
    QVERIFY(!interface->project()->tree()->root());
    // isHidden() rather than !isVisible(): the window is never shown in this test, so isVisible()
    // would be false whatever the interface did.
    QVERIFY(interface->fileTree()->view()->isHidden());
    QCOMPARE(DesktopSettings::load().last_root, QString());  // the next start asks
    // Closing clears the last root but leaves the recent list alone, so the project can be chosen
    // again.
    QCOMPARE(DesktopSettings::load().recent_roots.front(), roots[5]);

    // And a recent one opens the window again.
    item(interface->recentMenu(), roots[7])->trigger();
    QCOMPARE(interface->root(), roots[7]);
    QVERIFY(testing::wait_until_read(*interface->project()->document()));
    QVERIFY(interface->project()->tree()->root());
    QVERIFY(!interface->fileTree()->view()->isHidden());
  }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The class has Q_OBJECT
// in a .cpp, so the moc file is included after it; the program would not link without it.
QTEST_MAIN(FileMenuTest)
#include "file_menu_test.moc"
