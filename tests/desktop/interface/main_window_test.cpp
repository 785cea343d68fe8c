// The main window: the title of a root, the start-up prompt with its
// Container offer, debug printing, the messages window, the help keys, the
// File menu, an unreadable root and where file choosers open.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStackedLayout>
#include <QTest>
#include <QTreeView>
#include <sstream>

#include "desktop/analysis/run_status.hpp"
#include "desktop/components/file_tree/dorv_file_tree.hpp"
#include "desktop/components/help/help_dialog.hpp"
#include "desktop/components/messages/message_dialog.hpp"
#include "desktop/components/messages/message_list.hpp"
#include "desktop/components/project/analysis_controls.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/project_tree/unreadable_node.hpp"
#include "desktop/components/properties_editor/dorv_properties_editor.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/interface/dorv_desktop_interface.hpp"
#include "desktop/interface/window_title.hpp"
#include "desktop/lib/creator_properties.hpp"
#include "desktop/lib/open_file_chooser.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::core::Json;
using dorv::core::Os;

// Lets an Os travel in a QVariant, which the "os" column of the title table needs. The macro has
// to stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(Os)

namespace {

// Scripted answers to the start-up prompt, recording what was asked.
struct Script {
  QStringList folders;            // answers of the folder chooser, in turn; then cancel
  QList<bool> offers;             // answers to "make it a Container?", in turn; then No
  QList<bool> dialogs_submitted;  // Container dialog submitted or cancelled, in turn
  Json dialog_properties = Json::object();
  // Filled even when the answer is a cancel, so its size is the number of times a folder was asked
  // for.
  QStringList starts;   // where the chooser opened
  QStringList offered;  // folders offered to become Containers
  int dialogs = 0;

  // The lambdas point back at this Script and take their answers when called, so it must outlive
  // the interface. The tests declare it first, and some fill it only after the start.
  RootPrompts prompts() {
    RootPrompts out;
    out.choose_folder = [this](QWidget*, const QString& start) {
      starts << start;
      return folders.isEmpty() ? QString() : folders.takeFirst();
    };
    out.offer_container = [this](QWidget*, const QString& folder) {
      offered << folder;
      return offers.isEmpty() ? false : offers.takeFirst();
    };
    out.container_dialog = [this](QWidget*, const QString&) -> std::optional<ContainerDialogResult> {
      ++dialogs;
      // An entry is taken only if there is one, since takeFirst() on an empty list is not allowed.
      // The count above goes up for a cancelled dialog too.
      if (dialogs_submitted.isEmpty() || !dialogs_submitted.takeFirst()) return std::nullopt;
      return ContainerDialogResult{dialog_properties, false};
    };
    return out;
  }
};

// Gives a null Json if the file cannot be opened, and parses the whole file otherwise.
Json read_json(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return nullptr;
  return Json::parse(in.readAll().toStdString());
}

// Lists the messages' wording from the labels in the list. The labels marked with message_type are
// skipped, and so are empty ones.
QStringList shown_messages(const DorvDesktopInterface& interface) {
  // Messages taken out with deleteLater() are still children until this event is handled; without
  // it a message that was cleared could still be counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList out;
  for (const QLabel* label : interface.messages()->list()->findChildren<QLabel*>()) {
    if (!label->text().isEmpty() && !label->property("message_type").isValid()) out << label->text();
  }
  return out;
}

// Works out where a chooser is expected to open. If cdUp() fails, the QDir is unchanged and the
// path comes back as it was.
QString parent_of(const QString& path) {
  QDir dir(path);
  dir.cdUp();
  return dir.path();
}

}  // namespace

// Most of these tests follow one pattern: put files and settings in place, build the interface
// with a Script for its prompts, wait until the project's document is read, then compare the
// widgets, the settings and the files with what is expected. The order matters, since the start
// reads the settings and may ask the prompts while the interface is being built.
class MainWindowTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // Runs before each test function and each table row. Many tests depend on it: a "root" left in
  // the settings would open at the start, and the chooser would not be asked.
  void init() { QSettings().clear(); }

  void titleShortensLongRoots_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<Os>("os");
    QTest::addColumn<QString>("shown");
    // One separator and 74 letters make 75 characters, the longest root in this table that is
    // shown whole.
    const QString seventy_five = "/" + QString(74, 'a');
    QTest::newRow("short") << "/data/project" << Os::posix << "/data/project";
    QTest::newRow("75 characters") << seventy_five << Os::posix << seventy_five;
    // 80 characters; the last 72 begin inside "bbbbbbbbbbbb".
    const QString eighty = "/aaaa/bbbbbbbbbbbb/" + QString(40, 'c') + "/" + QString(20, 'd');
    // 1 + 4 + 1 + 12 + 1 + 40 + 1 + 20 = 80. The tail of 72 starts at index 8, with ten of the b's
    // left before a separator. They are dropped, so the title shows whole folder names: "..." and
    // 62 characters.
    QCOMPARE(eighty.size(), 80);
    QTest::newRow("cut at the next separator")
        << eighty << Os::posix << "..." + ("/" + QString(40, 'c') + "/" + QString(20, 'd'));
    // With no separator in the last 72 characters there is nowhere better to cut, so all 72 are
    // kept. With the three dots that makes 75 again.
    const QString no_separator = "/" + QString(79, 'e');
    QTest::newRow("no separator in the tail") << no_separator << Os::posix << "..." + QString(72, 'e');
    const QString windows = "C:\\aaaa\\bbbbbbbbbbbb\\" + QString(40, 'c') + "\\" + QString(18, 'd');
    // Here the tail starts exactly at the first b, at index 8. The cut moves on past all twelve to
    // the next backslash, which leaves "..." and 60 characters.
    QCOMPARE(windows.size(), 80);
    QTest::newRow("windows separator") << windows << Os::windows
                                       << "..." + ("\\" + QString(40, 'c') + "\\" + QString(18, 'd'));
    // 81 characters: 1 + 40 + 1 + 39. The last 72 are 32 f's, the backslash and 39 g's. On posix a
    // backslash is part of a name, so the cut does not move to it and the f's stay.
    QTest::newRow("backslash is no separator on posix") << "/" + QString(40, 'f') + "\\" + QString(39, 'g') << Os::posix
                                                        << "..." + QString(32, 'f') + "\\" + QString(39, 'g');
  }
  void titleShortensLongRoots() {
    QFETCH(QString, root);
    QFETCH(Os, os);
    QFETCH(QString, shown);
    QCOMPARE(shortened_root(root, os), shown);
    // The form of the title without a project name: the program first, then the shortened root.
    QCOMPARE(window_title_for_root(root, os), "Dorv Desktop | " + shown);
  }

  void firstStartAsksAboveHomeAndCancelChangesNothing() {
    Script script;
    QMainWindow window;
    // The interface is on the stack with the window as its parent, so it must be declared after
    // the window: it is then destroyed first and leaves the window's children by itself. For the
    // same reason it is not made the central widget here, since the window would take ownership of
    // it.
    DorvDesktopInterface interface(&window, {}, false, script.prompts());
    testing::wait_until_read(*interface.project()->document());
    // The list has one entry, so a cancelled chooser is not opened a second time. It starts in the
    // folder above the home folder.
    QCOMPARE(script.starts, QStringList{parent_of(QDir::homePath())});
    QCOMPARE(window.windowTitle(), QStringLiteral("Dorv Desktop"));
    // Cancelling must not store a root, not even an empty one, or the next start would find
    // something in the settings.
    QVERIFY(!QSettings().contains("root"));
    // No project is open: the document has no root, and the File Tree shows no folders.
    QVERIFY(interface.root().isEmpty());
    // Asked relative to the window, which is never shown here; isVisible() would be false in any
    // case.
    QVERIFY(!interface.fileTree()->view()->isVisibleTo(&window));
    QCOMPARE(interface.tabs()->tabText(0), QStringLiteral("Project"));
    QCOMPARE(interface.tabs()->tabText(1), QStringLiteral("File Tree"));
    // The position and size that a window gets from the interface when nothing is stored.
    QCOMPARE(window.geometry(), QRect(100, 100, 1000, 600));
  }

  void answeringNoAsksAgainAndYesMakesTheContainer() {
    testing::TempFolder folder;
    const QString plain = folder.file("plain");
    QDir().mkpath(plain);
    // Gives the new Container a creator from the settings, "Ada", to set against the dialog's
    // "Bob".
    QSettings().setValue("username", "Ada");
    Script script;
    // The same folder is chosen twice, first refused and then accepted, so the two offers can be
    // told from two different folders.
    script.folders = {plain, plain};
    script.offers = {false, true};
    script.dialogs_submitted = {true};
    script.dialog_properties = Json{{"name", "Survey"}, {"creator", "Bob"}};
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, script.prompts());
    testing::wait_until_read(*interface.project()->document());
    QCOMPARE(script.offered, (QStringList{plain, plain}));
    QCOMPARE(script.starts.size(), 2);
    // The second chooser opens in the parent of the folder just refused, so that folder is in view
    // and easy to pick again.
    QCOMPARE(script.starts[1], folder.path());
    const Json written = read_json(plain + "/_container.json");
    // The dialog gave no creator_type, so this value can only come from the creator properties:
    // the two sets of keys are merged.
    QCOMPARE(written.value("creator_type", ""), std::string("user"));
    // The dialog's keys win over the creator properties.
    QCOMPARE(written.value("creator", ""), std::string("Bob"));
    QCOMPARE(written.value("name", ""), std::string("Survey"));
    QCOMPARE(interface.root(), plain);
    // The root is stored once it is accepted, for the next start to open.
    QCOMPARE(QSettings().value("root").toString(), plain);
    QCOMPARE(window.windowTitle(), "Survey | Dorv Desktop | " + plain);  // named after the project
  }

  void cancellingTheContainerDialogAsksAgain() {
    testing::TempFolder folder;
    Script script;
    script.folders = {folder.path()};
    script.offers = {true};
    script.dialogs_submitted = {false};
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, script.prompts());
    testing::wait_until_read(*interface.project()->document());
    QCOMPARE(script.dialogs, 1);
    // The first chooser led to the cancelled dialog. The second finds the queue empty and is
    // cancelled too, which ends the prompt.
    QCOMPARE(script.starts.size(), 2);
    // Saying Yes to the offer writes nothing by itself; the file comes only with a submitted
    // dialog.
    QVERIFY(!QFile::exists(folder.file("_container.json")));
    QVERIFY(!QSettings().contains("root"));
  }

  void withoutADialogTheContainerGetsTheCreator() {
    testing::TempFolder folder;
    QSettings().setValue("username", "Ada");
    Script script;
    script.folders = {folder.path()};
    script.offers = {true};
    RootPrompts prompts = script.prompts();
    // Leaves the std::function empty. The interface must check for that before a call, since
    // calling an empty one throws. The file is then made without a dialog.
    prompts.container_dialog = nullptr;
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, prompts);
    testing::wait_until_read(*interface.project()->document());
    // Without a dialog to override it, the creator is the username from the settings.
    QCOMPARE(read_json(folder.file("_container.json")).value("creator", ""), std::string("Ada"));
    QCOMPARE(interface.root(), folder.path());
  }

  void aContainerIsTakenWithoutQuestions() {
    testing::TempFolder folder;
    // An empty object is enough: the presence of _container.json makes the folder a Container,
    // with no key required.
    folder.write("_container.json", "{}");
    Script script;
    script.folders = {folder.path()};
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, script.prompts());
    testing::wait_until_read(*interface.project()->document());
    QVERIFY(script.offered.isEmpty());
    QCOMPARE(interface.root(), folder.path());
  }

  // Opened on a plain folder, the Project tab offers to make it a Container;
  // once made (through the Container dialog), both tabs show it at once.
  void aPlainRootOffersToBecomeAContainerAndBothTabsFollow() {
    testing::TempFolder folder;
    folder.write("notes.txt", "x");
    // A stored root is opened even though it is a plain folder. The choice is left to the button
    // on the Project tab.
    QSettings().setValue("root", folder.path());
    Script script;
    // One entry for each click below: the first dialog is cancelled, the second submitted.
    script.dialogs_submitted = {false, true};
    script.dialog_properties = Json{{"name", "Field study"}};
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, script.prompts());
    testing::wait_until_read(*interface.project()->document());
    DorvProject* project = interface.project();
    QCOMPARE(project->treeStack()->currentIndex(), int(DorvProject::root_not_found_page));
    QCOMPARE(project->notFoundLabel()->text(), folder.path() + " is not a Dorv Container.");
    QVERIFY(project->makeContainerButton()->isVisibleTo(project));
    // Children can be added only in a Container, so the command stays off until the folder has
    // become one.
    QVERIFY(!interface.fileTree()->command("add_children")->isEnabled());

    // Cancelled: nothing is written and the offer stays.
    project->makeContainerButton()->click();
    QCOMPARE(script.dialogs, 1);
    QVERIFY(!QFile::exists(folder.file("_container.json")));
    QCOMPARE(project->treeStack()->currentIndex(), int(DorvProject::root_not_found_page));

    project->makeContainerButton()->click();
    QCOMPARE(script.dialogs, 2);
    // The tree is read again after the file is written, so the checks on its root and its page
    // have to wait for that.
    QVERIFY(testing::wait_until_read(*project->document()));
    QCOMPARE(read_json(folder.file("_container.json")).value("name", ""), std::string("Field study"));
    // The button is itself the request, so it goes to the dialog without the question "make it a
    // Container?".
    QVERIFY(script.offered.isEmpty());
    QCOMPARE(interface.root(), folder.path());
    QCOMPARE(project->treeStack()->currentIndex(), int(DorvProject::tree_page));
    QVERIFY(project->tree()->root() != nullptr);
    // The node keeps its name as a Json value, hence the comparison with Json and not with a
    // string.
    QCOMPARE(project->tree()->root()->name, Json("Field study"));
    QVERIFY(project->projectOpen());
    QVERIFY(interface.fileTree()->command("add_children")->isEnabled());
    // The properties show the new Container too, though nothing was selected by hand.
    QCOMPARE(interface.propertiesResource(), std::optional<QString>(folder.path()));
  }

  // Edit > Set root on the open plain folder, Yes: the same root, now a
  // Container, is shown without Refresh.
  void settingTheSamePlainRootAsAContainerShowsItAtOnce() {
    testing::TempFolder folder;
    QSettings().setValue("root", folder.path());
    Script script;
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, script.prompts());
    testing::wait_until_read(*interface.project()->document());
    // The starting point: the folder is open, but not as a Container.
    QCOMPARE(interface.project()->treeStack()->currentIndex(), int(DorvProject::root_not_found_page));
    // Filled after the start, which took the root from the settings and asked nothing. These
    // answers are for the prompt below.
    script.folders = {folder.path()};
    script.offers = {true};
    script.dialogs_submitted = {true};
    QVERIFY(interface.set_root_from_prompt());
    QVERIFY(testing::wait_until_read(*interface.project()->document()));
    QVERIFY(QFile::exists(folder.file("_container.json")));
    // The root's path is the same before and after, so a check on the path alone would find
    // nothing to do. The page, the command and the controls must change all the same.
    QCOMPARE(interface.project()->treeStack()->currentIndex(), int(DorvProject::tree_page));
    QVERIFY(interface.fileTree()->command("add_children")->isEnabled());
    QVERIFY(interface.project()->analysisControls()->isEnabled());
  }

  // Opening reads the tree and the status off the window's thread, saying so
  // on the status bar until both are there.
  void theStatusBarSaysWhatIsReadWhileAProjectOpens() {
    testing::TempFolder folder;
    folder.write("_container.json", R"({"name": "opened"})");
    folder.write("a/_container.json", "{}");
    Script script;
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, script.prompts(), folder.path());
    // There is no wait after the constructor, on purpose: this is the state while the reading is
    // still going on, with no tree yet and the label showing.
    QVERIFY(!interface.project()->tree()->root());
    QVERIFY(interface.progressLabel()->isVisibleTo(&window));
    QCOMPARE(interface.progressLabel()->text(), QString("Reading the project and its status..."));
    // Allows a minute in place of QTRY_VERIFY's usual five seconds, as the tree and the status
    // both have to be read before the label goes.
    QTRY_VERIFY_WITH_TIMEOUT(!interface.progressLabel()->isVisibleTo(&window), 60000);
    QVERIFY(interface.project()->tree()->root());
    // The label may go only when both results are there, so the status is checked beside the tree.
    QVERIFY(interface.project()->runStatus()->known());
    QCOMPARE(window.windowTitle(), "opened | Dorv Desktop | " + folder.path());
  }

  // An Asset given as the root is no project, and cannot become one.
  void anAssetRootSaysSoWithoutAnOffer() {
    testing::TempFolder folder;
    // An Asset file in place of a Container's: the folder already has a type, so it cannot be
    // offered as a new Container.
    folder.write("_asset.json", "{\"name\": \"a\", \"file\": \"a.csv\"}");
    Script script;
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, script.prompts(), folder.path());
    testing::wait_until_read(*interface.project()->document());
    QCOMPARE(interface.project()->treeStack()->currentIndex(), int(DorvProject::root_not_found_page));
    // The general text, unlike the one for a plain folder, which names the path and says that it
    // is not a Container.
    QCOMPARE(interface.project()->notFoundLabel()->text(), QString("Root not found"));
    QVERIFY(!interface.project()->makeContainerButton()->isVisibleTo(interface.project()));
  }

  void bothObjectFilesGiveAnErrorAndAskAgain() {
    testing::TempFolder folder;
    // Two object files in one folder leave its type undecided, so it can neither be opened nor
    // offered.
    folder.write("_container.json", "{}");
    folder.write("_asset.json", "{}");
    Script script;
    script.folders = {folder.path()};
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, script.prompts());
    testing::wait_until_read(*interface.project()->document());
    // The refused folder leads to a second question, which the empty queue answers with a cancel.
    QCOMPARE(script.starts.size(), 2);
    QVERIFY(script.offered.isEmpty());
    QCOMPARE(interface.messages()->list()->count(), 1);
    QCOMPARE(shown_messages(interface), QStringList{"More than one resource type found."});
    // An error opens the messages window by itself, so the reason is seen although the chooser
    // came up again.
    QVERIFY(interface.messages()->isVisible());
    QVERIFY(!QSettings().contains("root"));
  }

  void theStoredRootOpensUnlessOpenPreviousIsOff() {
    testing::TempFolder folder;
    folder.write("_container.json", "{}");
    // The trailing slash checks that the path is cleaned: both the open root and the stored value
    // must come out without it, or the same folder could be known by two different paths.
    QSettings().setValue("root", folder.path() + "/");
    {
      // The inner scope destroys the first window and interface before the setting changes, so the
      // second start is like a new run of the program.
      Script script;
      QMainWindow window;
      DorvDesktopInterface interface(&window, {}, false, script.prompts());
      testing::wait_until_read(*interface.project()->document());
      QVERIFY(script.starts.isEmpty());
      QCOMPARE(interface.root(), folder.path());
      QCOMPARE(QSettings().value("root").toString(), folder.path());
      QCOMPARE(interface.propertiesResource(), std::optional<QString>(folder.path()));
    }
    QSettings().setValue("project/open_previous", false);
    Script script;
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, script.prompts());
    testing::wait_until_read(*interface.project()->document());
    // The stored root is still there, but with open_previous off it is passed over and the chooser
    // opens as on a first start.
    QCOMPARE(script.starts, QStringList{parent_of(QDir::homePath())});
  }

  // The program's optional argument wins over the stored root and the prompt.
  void aRootFromTheCommandLineOpensWithoutAsking() {
    testing::TempFolder stored, given;
    stored.write("_container.json", "{}");
    given.write("_container.json", "{}");
    // Both settings point the other way: one names a different root, and the other would have the
    // program ask.
    QSettings().setValue("root", stored.path());
    QSettings().setValue("project/open_previous", false);
    Script script;
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, script.prompts(), given.path());
    testing::wait_until_read(*interface.project()->document());
    QVERIFY(script.starts.isEmpty());
    QCOMPARE(interface.root(), given.path());
    // The given root replaces the stored one, so it is also what the next start opens.
    QCOMPARE(QSettings().value("root").toString(), given.path());
  }

  void theProgramsContainerDialogGivesItsProperties() {
    // Set up before the dialog opens, because open_container_dialog() returns only when the dialog
    // is done. Nothing after that call could fill it in.
    testing::whenModalOpens([](QWidget* modal) {
      auto* dialog = qobject_cast<FormDialog*>(modal);
      // Both the kind of dialog and the form in it are checked before it is used. In a lambda, a
      // failed QVERIFY returns from the lambda and not from the test.
      QVERIFY(dialog && dialog->form<DorvContainerProperties>());
      dialog->setValue(Json{{"name", "Plot"}, {"type", "site"}});
      dialog->submit();
    });
    const auto result = open_container_dialog(nullptr, QString("unused"));
    // A submitted dialog gives a value and a cancelled one nullopt, so this has to come before the
    // reads through the pointer below.
    QVERIFY(result.has_value());
    QCOMPARE(result->properties["name"], Json("Plot"));
    QCOMPARE(result->properties["type"], Json("site"));
  }

  void debugModePrintsEachMessagesDetail() {
    Script script;
    QMainWindow window;
    // The third argument is the debug flag: true here, false for the second interface below.
    DorvDesktopInterface interface(&window, {}, true, script.prompts());
    testing::wait_until_read(*interface.project()->document());
    std::ostringstream out;
    // The stream is set after the start, so what was printed before does not come into the
    // comparison.
    interface.setDebugStream(&out);
    interface.add_message(Message::success(QStringLiteral("Saved")));
    interface.add_message(Message::error(QStringLiteral("Failed"), dorv::core::ValueError("bad value")));
    // One line for each message. The success carries no exception and gets the fallback text; the
    // error prints the exception's type and its words.
    QCOMPARE(QString::fromStdString(out.str()),
             QStringLiteral("An error occurred but no debugging data was provided.\nValueError: bad value\n"));

    // A second interface on the same window. The script has no folders, so this start is cancelled
    // as well.
    DorvDesktopInterface quiet(&window, {}, false, script.prompts());

    testing::wait_until_read(*quiet.project()->document());
    std::ostringstream none;
    quiet.setDebugStream(&none);
    quiet.add_message(Message::success(QStringLiteral("Saved")));
    QVERIFY(none.str().empty());
  }

  void closingTheMessagesWindowForgetsItsMessages() {
    Script script;
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, script.prompts());
    testing::wait_until_read(*interface.project()->document());
    interface.add_message(Message::warning(QStringLiteral("first")));
    QVERIFY(interface.messages()->isVisible());
    QCOMPARE(interface.messages()->windowTitle(), QStringLiteral("Messages | Dorv Desktop"));
    // Closing empties the list as well as hiding the window.
    interface.messages()->close();
    interface.add_message(Message::error(QStringLiteral("second")));
    QVERIFY(interface.messages()->isVisible());
    // Only the message added after the closing is left. Had closing just hidden the window,
    // "first" would be counted too.
    QCOMPARE(interface.messages()->list()->count(), 1);
    QCOMPARE(shown_messages(interface), QStringList{"second"});
  }

  // A save's "... saved." waits in the list, counted on the status bar's
  // button; errors and warnings come forward, and so does the window when
  // the button is clicked, which clears the count.
  void onlyErrorsAndWarningsBringTheMessagesForward() {
    testing::TempFolder folder;
    folder.write("_container.json", "{\"name\": \"Study\"}");
    // A real project is needed, since one of the messages comes from saving its root.
    QSettings().setValue("root", folder.path());
    Script script;
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, script.prompts());
    testing::wait_until_read(*interface.project()->document());
    window.show();
    QPushButton* button = interface.messagesButton();
    QVERIFY(button->isVisibleTo(&window));
    QCOMPARE(button->text(), QString("Messages"));
    // A real save through the properties editor reports its success.
    interface.tabs()->setCurrentIndex(1);
    // The root becomes the editor's resource while nothing is selected. The save below needs that,
    // so the test retries until it is so.
    QTRY_COMPARE(interface.propertiesResource(), std::optional<QString>(folder.path()));
    QPushButton* save = nullptr;
    for (QPushButton* candidate : interface.propertiesEditor()->findChildren<QPushButton*>()) {
      // Other buttons with the text "Save" may sit on hidden pages of the editor, so one that is
      // visible within it is taken.
      if (candidate->text() == "Save" && candidate->isVisibleTo(interface.propertiesEditor())) save = candidate;
    }
    QVERIFY(save != nullptr);
    save->click();
    // An info message stays in the background as a success does, so two are now waiting.
    interface.add_message(Message::info(QStringLiteral("Root set.")));
    QVERIFY(!interface.messages()->isVisible());
    QCOMPARE(interface.messages()->list()->count(), 2);
    // The save came first and is at the front of the list. If it is not, the failure prints all
    // the messages.
    QVERIFY2(shown_messages(interface).front().endsWith("saved."), qPrintable(shown_messages(interface).join('|')));
    QCOMPARE(button->text(), QString("Messages (2)"));
    // Opening the window counts as having seen the messages, so the number goes while the messages
    // stay in the list.
    button->click();
    QVERIFY(interface.messages()->isVisible());
    QCOMPARE(button->text(), QString("Messages"));
    // Open already: nothing more to count.
    interface.add_message(Message::success(QStringLiteral("Analysis complete.")));
    QCOMPARE(button->text(), QString("Messages"));
    // Closing also forgets what is in the list, so the count starts again at 1 and does not go on
    // from the earlier messages.
    interface.messages()->close();
    interface.add_message(Message::success(QStringLiteral("Analysis complete.")));
    QCOMPARE(button->text(), QString("Messages (1)"));
    interface.add_message(Message::warning(QStringLiteral("Analysis terminated.")));
    // The warning opens the window with the waiting success in it, so the count is cleared without
    // a click.
    QVERIFY(interface.messages()->isVisible());
    QCOMPARE(button->text(), QString("Messages"));
  }

  void pressingF1TwiceOpensTwoHelpWindows() {
    Script script;
    QMainWindow window;
    // Made with new because setCentralWidget() hands the interface to the window, which deletes
    // it.
    window.setCentralWidget(new DorvDesktopInterface(&window, {}, false, script.prompts()));
    window.show();
    window.activateWindow();
    // Shortcuts such as F1 act only in the active window, so the test waits for that before it
    // sends keys.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F1);
    QTest::keyClick(&window, Qt::Key_F1);
    // The second press makes another dialog and does not reuse the first. Both are children of the
    // window.
    QCOMPARE(window.findChildren<HelpDialog*>().size(), 2);
  }

  // The help opened with F1 (and the actions with F2) takes the keyboard:
  // Escape, where the keys go, closes it.
  void escapeClosesTheHelpOpenedWithItsKey_data() {
    QTest::addColumn<int>("key");
    // Tells how the dialog is opened: by the key itself, or through the last menu of the menu bar.
    QTest::addColumn<bool>("menu");
    QTest::newRow("F1 help") << int(Qt::Key_F1) << false;
    QTest::newRow("F2 actions") << int(Qt::Key_F2) << false;
    QTest::newRow("Help menu") << int(Qt::Key_F1) << true;
    QTest::newRow("Actions menu") << int(Qt::Key_F2) << true;
  }
  void escapeClosesTheHelpOpenedWithItsKey() {
    QFETCH(int, key);
    QFETCH(bool, menu);
    Script script;
    QMainWindow window;
    window.setCentralWidget(new DorvDesktopInterface(&window, {}, false, script.prompts()));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (menu) {
      QMenu* help = window.menuBar()->actions().back()->menu();
      QAction* item = nullptr;
      for (QAction* action : help->actions()) {
        // Found by its shortcut, so the test does not depend on the entry's wording.
        if (action->shortcut() == QKeySequence(key)) item = action;
      }
      QVERIFY(item != nullptr);
      // Opens the menu from the menu bar and picks the entry with Return, as a user would. Calling
      // trigger() would skip the popup, and with it the change of focus that this case is about.
      window.menuBar()->setActiveAction(window.menuBar()->actions().back());
      QTRY_VERIFY(help->isVisible());
      help->setActiveAction(item);
      QTest::keyClick(help, Qt::Key_Return);
      // The popup holds the keyboard while it is open, so it has to be gone before the focus can
      // be judged.
      QTRY_VERIFY(!help->isVisible());
      // Lets the events that follow the popup's closing run before the dialogs are looked up.
      QTest::qWait(50);
    } else {
      QTest::keyClick(&window, Qt::Key(key));
    }
    QList<QDialog*> opened;
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
      // Takes the visible dialogs by the start of their title. The messages window has "Messages"
      // first in its title, so it would not be taken for one of them.
      if (dialog->isVisible() && dialog->windowTitle().startsWith("Dorv Desktop |")) opened << dialog;
    }
    QCOMPARE(opened.size(), qsizetype(1));
    // A dialog may be deleted when it closes. The QPointer then turns null, where a plain pointer
    // would be left dangling for the last check.
    QPointer<QDialog> help(opened.front());
    QTRY_COMPARE(QApplication::activeWindow(), help.data());
    // The key goes where a real key press would go: to the widget with the focus, or to the active
    // window if none has it. Sending it straight to the dialog would pass even if the dialog had
    // not taken the keyboard.
    QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(keys, Qt::Key_Escape);
    // Either outcome counts as closed: the dialog deleted, or still there but hidden.
    QTRY_VERIFY(help.isNull() || !help->isVisible());
  }

  void fileMenuQuitsWithCtrlQ() {
    Script script;
    QMainWindow window;
    window.setCentralWidget(new DorvDesktopInterface(&window, {}, false, script.prompts()));
    const auto menus = window.menuBar()->actions();
    QVERIFY(!menus.isEmpty());
    // The File menu has to be the first one in the bar.
    QCOMPARE(menus.front()->text(), QString("File"));
    // Quit ends the menu (file_menu_test.cpp checks the others).
    const auto items = menus.front()->menu()->actions();
    QVERIFY(!items.isEmpty());
    QCOMPARE(items.back()->text(), QString("Quit"));
    QCOMPARE(items.back()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    window.show();
    window.activateWindow();
    // As with the help keys, the shortcut works only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    // Quitting closes the window; the test's own process goes on.
    QVERIFY(!window.isVisible());
  }

  // A root whose file is cut short: the Project tab draws it as an error node
  // and says so once, naming the file, in words.
  void anUnreadableRootIsReportedOnceAtStart() {
    testing::TempFolder folder;
    // The text stops after a comma and a blank, 41 characters in, with the object still open. The
    // parser needs more at column 42, which is the position in the message below.
    folder.write("_container.json", R"({ "name": "Demo study", "type": "study", )");
    folder.write("site/_container.json", "{}");
    QSettings().setValue("root", folder.path());
    Script script;
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, script.prompts());
    testing::wait_until_read(*interface.project()->document());
    // An unreadable root still gets the tree page. The "not found" page is for a folder without a
    // Container file.
    QCOMPARE(interface.project()->treeStack()->currentIndex(), int(DorvProject::tree_page));
    // The root's node is looked up by its path and must be the error kind, not an ordinary node
    // without a name.
    QVERIFY(qobject_cast<UnreadableNode*>(interface.project()->tree()->states().at(folder.path()).widget.data()));
    const QString expected(
        "Could not read _container.json: the file ends before its JSON is complete (line 1, column 42).");
    // Counts this exact text among all the messages, so a second report of the same file would
    // fail here.
    QCOMPARE(shown_messages(interface).count(expected), qsizetype(1));
  }

  // The platform's file chooser opens in the project folder.
  void fileChoosersStartInTheProjectFolder() {
    testing::TempFolder folder;
    folder.write("_container.json", "{}");
    QSettings().setValue("root", folder.path());
    Script script;
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, script.prompts());
    testing::wait_until_read(*interface.project()->document());
    QCOMPARE(open_file_start_folder(), folder.path());
    // Stays empty unless a QFileDialog really opens, so the comparison below cannot pass by
    // accident.
    QString opened_in;
    // Has to be in place before the chooser opens, which holds up the test until it is closed.
    testing::whenModalOpens([&](QWidget* modal) {
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) opened_in = dialog->directory().absolutePath();
      // Closes whatever modal window came up, so that choose_open_file() can return.
      modal->close();
    });
    choose_open_file(&interface);
    QCOMPARE(opened_in, folder.path());
    // The interface still has the project open, yet the folder changes to the home folder: the
    // start folder is read from the stored "root", not from the window.
    QSettings().remove("root");
    QCOMPARE(open_file_start_folder(), QDir::homePath());
  }

  void creatorPropertiesComeFromTheUsername() {
    // Without a username the creator key is still there, with an empty text, so the properties
    // have the same keys either way.
    QCOMPARE(creator_properties_from_settings(), (Json{{"creator_type", "user"}, {"creator", ""}}));
    QSettings().setValue("username", "Ada");
    QCOMPARE(creator_properties_from_settings(), (Json{{"creator_type", "user"}, {"creator", "Ada"}}));
  }
};

// Supplies main() with an application object for the widgets. The moc file follows because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
