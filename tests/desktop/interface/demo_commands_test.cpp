// Commands through the whole window on a copy of the demo: typed script paths
// are kept as typed and checked, both tabs show every change at once, and
// nothing that changes a project works before a root Container is open.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextEdit>

#include "core/json.hpp"
#include "desktop/components/file_tree/dorv_file_tree.hpp"
#include "desktop/components/messages/message_dialog.hpp"
#include "desktop/components/messages/message_list.hpp"
#include "desktop/components/metadata/path_type_combo_box.hpp"
#include "desktop/components/project/analysis_controls.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/properties_editor/dorv_properties_editor.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/components/resource_forms/dorv_scripts.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/components/selectors/scripts_widget.hpp"
#include "desktop/interface/dorv_desktop_interface.hpp"
#include "desktop/lib/css_class.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::MoveAssetFile;
using dorv::controller::PathType;
using dorv::core::Json;
using dorv::desktop::AnalysisState;

namespace {

// Commands are listed in the order enabled() reports them, so an expected list has to keep the
// same order: with make_container and make_asset disabled it reads add_children, add_assets,
// set_scripts, add_scripts.
const QStringList all_commands{"make_container", "add_children", "make_asset",
                               "add_assets",     "set_scripts",  "add_scripts"};

// A file that can't be opened gives a null Json, so a comparison with an expected array fails at
// the QCOMPARE.
Json read_json(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return nullptr;
  return Json::parse(in.readAll().toStdString());
}

// Raw bytes, for tests that a file was left exactly as it was. A file that can't be opened reads
// as empty.
QByteArray read(const QString& file) {
  QFile in(file);
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QStringList shown_messages(const DorvDesktopInterface& interface) {
  // Carries out pending deleteLater calls first; otherwise messages already dismissed that way
  // would still be found as children and counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList out;
  for (const QLabel* label : interface.messages()->list()->findChildren<QLabel*>()) {
    // Labels carrying a message_type property and labels without text are left out, so the result
    // holds only the message texts.
    if (!label->text().isEmpty() && !label->property("message_type").isValid()) out << label->text();
  }
  return out;
}

// The defaults, priority 0 and autorun true, are what the form is expected to save for a row in
// which only the path was typed.
Json association(const std::string& script, int priority = 0) {
  return Json{{"script", script}, {"priority", priority}, {"autorun", true}};
}

// The main window on a fresh copy of the demo, File Tree tab shown.
struct Demo {
  // Members are destroyed in reverse order, so the window, and with it the interface it owns, goes
  // before the folder it reads and before the settings.
  testing::SettingsScope settings;
  testing::TempFolder scratch;
  QString root;
  QMainWindow window;
  DorvDesktopInterface* interface = nullptr;

  Demo() {
    QSettings().setValue("username", "Ada");
    root = scratch.file("demo");
    // A QVERIFY here would only leave the constructor and let the test run on without a project;
    // qFatal ends the run instead.
    if (!scratch.copy(QStringLiteral(DORV_SOURCE_DIR "/examples/demo"), "demo")) qFatal("cannot copy the demo");
    interface = new DorvDesktopInterface(&window, "resources/base", false, {}, root);
    // The document is read after the constructor returns, so tests may use nodes and commands only
    // once this wait is over.
    testing::wait_until_read(*interface->project()->document());
    window.setCentralWidget(interface);
    window.resize(1200, 800);
    window.show();
    interface->tabs()->setCurrentIndex(1);
  }

  // Joined by plain text onto the same root string the interface was given. Tests compare the
  // result with ids and map keys as strings, so the spelling must match.
  QString path(const QString& relative) const { return root + "/" + relative; }
  DorvFileTree* tree() const { return interface->fileTree(); }
  DorvPropertiesEditor* editor() const { return interface->propertiesEditor(); }

  // Clicks a File Tree command on `folder` and returns its dialog.
  template <class Form>
  FormDialog* open(const QString& folder, const QString& command) {
    // Without this, a dialog from an earlier call that is only scheduled for deletion could be
    // found below in place of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tree()->selectPath(path(folder));
    // Each failed step returns nullptr, so callers check the result with QVERIFY before using it.
    if (tree()->selected_paths() != QStringList{path(folder)}) return nullptr;
    // The command may become enabled a little after the selection changes, and a click on a
    // disabled button would do nothing.
    if (!QTest::qWaitFor([&] { return tree()->command(command)->isEnabled(); })) return nullptr;
    QTest::mouseClick(tree()->command(command), Qt::LeftButton);
    return testing::find_form_dialog<Form>(tree());
  }

  QStringList enabled() const {
    QStringList out;
    for (const QString& key : all_commands)
      if (tree()->command(key)->isEnabled()) out << key;
    return out;
  }

  // The Project tab once the reads a change started have arrived.
  bool drawn(const QString& relative) const {
    // Checked only after pending reads finish, so a false answer means the path really isn't
    // drawn, not that it is still on its way. This matters most where a test expects false, as for
    // a renamed folder.
    testing::wait_until_read(*interface->project()->document());
    return interface->project()->tree()->states().count(path(relative));
  }
  ContainerNode* node(const QString& relative) const {
    testing::wait_until_read(*interface->project()->document());
    const auto& states = interface->project()->tree()->states();
    auto found = states.find(path(relative));
    // Gives nullptr both for a path that isn't drawn and for one drawn by something other than a
    // ContainerNode.
    return found == states.end() ? nullptr : qobject_cast<ContainerNode*>(found->second.widget.data());
  }
  bool lists_asset(const QString& container, const QString& asset) const {
    // Looks in the Container the drawn node holds, not on disk, so it fails if the file was
    // written but the Project tab didn't follow.
    const ContainerNode* shown = node(container);
    if (!shown) return false;
    for (const auto& entry : shown->container().assets)
      if (QString::fromStdString(entry->id()) == path(asset)) return true;
    return false;
  }
};

// Types into a new row of the scripts form.
void type_script(ScriptsWidget* scripts, const QString& text) {
  // The new row is the last one, hence back(). Keys are sent one by one rather than with setText,
  // so the row reacts as it would to a user typing.
  QTest::mouseClick(scripts->addButton(), Qt::LeftButton);
  QTest::keyClicks(scripts->rows().back().path, text);
}

}  // namespace

// The tests that change files each build their own Demo on a fresh copy, so none depends on what
// another wrote or on the order they run in.
class DemoCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // Typed paths in the File Tree's Set Scripts: kept as typed, in the form
  // shown, in the order entered; one that names no file keeps the dialog
  // open and says why.
  void typedScriptPathsAreKept() {
    Demo demo;
    auto* dialog = demo.open<DorvScripts>("site-north/day-2", "set_scripts");
    QVERIFY(dialog);
    ScriptsWidget* scripts = dialog->form<DorvScripts>()->scriptsWidget();
    const QString absolute = demo.path("scripts/summarise_site.py");
    // The path type is never chosen by hand: the checks below expect each row to take it from the
    // text. "root:/..." gives root, a full path gives absolute and "../../..." gives relative.
    type_script(scripts, "root:/scripts/summarise_day.py");
    type_script(scripts, absolute);
    type_script(scripts, "../../scripts/check_readings.py");
    type_script(scripts, "root:/scripts/fail.py");
    const auto& rows = scripts->rows();
    QCOMPARE(rows[0].path_type->currentType(), PathType::root);
    QCOMPARE(rows[1].path_type->currentType(), PathType::absolute);
    QCOMPARE(rows[2].path_type->currentType(), PathType::relative);
    QCOMPARE(rows[2].path->text(), QString("../../scripts/check_readings.py"));
    // The mark follows the typing, before any Submit: the first row names a script in the demo,
    // the fourth names none.
    QVERIFY(!hasCssClass(rows[0].path, "invalid-input"));
    QVERIFY(hasCssClass(rows[3].path, "invalid-input"));

    // One bad row must hold back the whole list, so the file is compared before and after the
    // refused Submit, although the first three rows are good.
    const QByteArray before = read(demo.path("site-north/day-2/_scripts.json"));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    // The message counts from one, so rows[3] is "Script 4".
    QVERIFY2(dialog->errorText().startsWith("Script 4: root:/scripts/fail.py names no file: "),
             qPrintable(dialog->errorText()));
    QCOMPARE(read(demo.path("site-north/day-2/_scripts.json")), before);

    // The same dialog is corrected and submitted again, which also shows that a refused Submit
    // keeps the rows already entered.
    rows[3].path->clear();
    QTest::keyClicks(rows[3].path, "root:/scripts/summarise_study.py");
    QVERIFY(!hasCssClass(rows[3].path, "invalid-input"));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // Set Scripts replaces the list, so exactly these four remain, in the order typed and each
    // still in its own form.
    QCOMPARE(read_json(demo.path("site-north/day-2/_scripts.json")),
             (Json{association("root:/scripts/summarise_day.py"), association(absolute.toStdString()),
                   association("../../scripts/check_readings.py"), association("root:/scripts/summarise_study.py")}));

    // Add Scripts: a typed relative path that names no file from the folder.
    dialog = demo.open<DorvScripts>("site-north/day-2", "add_scripts");
    QVERIFY(dialog);
    // Relative paths start at the selected folder, not the root. This one becomes
    // site-north/day-2/scripts/check_readings.py, which doesn't exist, although
    // scripts/check_readings.py does exist under the root. The error must name the full path that
    // was tried.
    type_script(dialog->form<DorvScripts>()->scriptsWidget(), "scripts/check_readings.py");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QVERIFY(dialog->errorText().contains(demo.path("site-north/day-2/scripts/check_readings.py")));
    // Still the four from before: the refused Add Scripts appended nothing.
    QCOMPARE(read_json(demo.path("site-north/day-2/_scripts.json")).size(), 4u);
  }

  // A node's scripts dialog shows each stored path in its own form and
  // saves an untouched list exactly as it was, order included.
  void storedScriptsKeepTheirFormAndOrder() {
    Demo demo;
    const QString file = demo.path("site-south/day-1/_scripts.json");
    // Kept as bytes rather than parsed, so a change of layout in the file would fail the test as
    // well as a change of order.
    const QByteArray before = read(file);
    ContainerNode* node = demo.node("site-south/day-1");
    QVERIFY(node);
    // Opened from the Project tab's node, so the dialog is searched for under the node, not under
    // the File Tree.
    node->edit_scripts();
    FormDialog* dialog = testing::find_form_dialog<DorvScripts>(node);
    QVERIFY(dialog);
    const auto& rows = dialog->form<DorvScripts>()->scriptsWidget()->rows();
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[0].path->text(), QString("../../scripts/check_readings.py"));
    QCOMPARE(rows[0].path_type->currentType(), PathType::relative);
    QCOMPARE(rows[1].path_type->currentType(), PathType::root);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QCOMPARE(read(file), before);
    // Twice, to be sure no Submit turns the list around.
    node = demo.node("site-south/day-1");
    // The node is looked up again because the Submit may have led to a redraw that replaced the
    // widget.
    QVERIFY(node);
    node->edit_scripts();
    dialog = testing::find_form_dialog<DorvScripts>(node);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QCOMPARE(read(file), before);
  }

  // Every File Tree command and a Save show at once in the editor, the
  // commands and the Project tab.
  void bothTabsFollowEveryChange() {
    Demo demo;
    // The folders exist before the command runs: make_container and make_asset turn an existing
    // folder into a resource, while add_children and add_assets further down create new ones.
    QVERIFY(QDir().mkpath(demo.path("site-south/day-2/readings")));
    QFile::copy(demo.path("site-south/day-1/readings/readings.csv"), demo.path("site-south/export.csv"));

    auto* container = demo.open<DorvContainerProperties>("site-south/day-2", "make_container");
    QVERIFY(container);
    container->form<DorvContainerProperties>()->nameField()->setText("Day 2");
    QTest::mouseClick(container->submitButton(), Qt::LeftButton);
    // Plain QCOMPARE, not QTRY_COMPARE: the editor and the commands must have followed by the time
    // the click returns. Only the Project tab is waited for, inside drawn().
    QCOMPARE(demo.editor()->heading(), QString("Container"));
    QCOMPARE(demo.editor()->containerPage()->nameField()->text(), QString("Day 2"));
    // Now that the folder is a Container it can't be made into one again, or into an Asset, so
    // both make commands drop out.
    QCOMPARE(demo.enabled(), (QStringList{"add_children", "add_assets", "set_scripts", "add_scripts"}));
    QVERIFY(demo.drawn("site-south/day-2"));

    auto* asset = demo.open<DorvAssetProperties>("site-south/day-2/readings", "make_asset");
    QVERIFY(asset);
    asset->form<DorvAssetProperties>()->fileWidget()->setFile(demo.path("site-south/export.csv"));
    asset->form<DorvAssetProperties>()->fileWidget()->setMoveFile(MoveAssetFile::move);
    QTest::mouseClick(asset->submitButton(), Qt::LeftButton);
    QVERIFY(QFileInfo::exists(demo.path("site-south/day-2/readings/_asset.json")));
    QCOMPARE(demo.editor()->heading(), QString("Asset"));
    // No name was typed in the form, so "export" has to come from the chosen file, export.csv.
    QCOMPARE(demo.editor()->assetPage()->nameField()->text(), QString("export"));
    // With an Asset selected, none of the six commands applies.
    QCOMPARE(demo.enabled(), QStringList{});
    QVERIFY(demo.lists_asset("site-south/day-2", "site-south/day-2/readings"));

    container = demo.open<DorvContainerProperties>("site-north", "add_children");
    QVERIFY(container);
    container->form<DorvContainerProperties>()->nameField()->setText("Day 3");
    QTest::mouseClick(container->submitButton(), Qt::LeftButton);
    // The folder name is made from the typed name, with the space turned into an underscore: "Day
    // 3" becomes Day_3.
    QVERIFY(QFileInfo::exists(demo.path("site-north/Day_3/_container.json")));
    QVERIFY(demo.drawn("site-north/Day_3"));

    QFile::copy(demo.path("site-south/day-1/readings/readings.csv"), demo.path("extra.csv"));
    asset = demo.open<DorvAssetProperties>("site-north/Day_3", "add_assets");
    QVERIFY(asset);
    asset->form<DorvAssetProperties>()->nameField()->setText("Extra");
    asset->form<DorvAssetProperties>()->fileWidget()->setFile(demo.path("extra.csv"));
    asset->form<DorvAssetProperties>()->fileWidget()->setMoveFile(MoveAssetFile::copy);
    QTest::mouseClick(asset->submitButton(), Qt::LeftButton);
    QVERIFY(demo.lists_asset("site-north/Day_3", "site-north/Day_3/Extra"));

    // A Save that renames: the Project tab draws the new folder at once.
    demo.tree()->selectPath(demo.path("site-north/Day_3"));
    demo.editor()->containerPage()->nameField()->setText("Day Three");
    QTest::mouseClick(demo.editor()->saveButton(), Qt::LeftButton);
    QVERIFY(QFileInfo::exists(demo.path("site-north/Day_Three/_container.json")));
    QVERIFY(demo.drawn("site-north/Day_Three"));
    // The old path must be gone too, or the renamed Container would be drawn twice.
    QVERIFY(!demo.drawn("site-north/Day_3"));
    // The label shows the name with its space, while the folder is Day_Three.
    QCOMPARE(demo.node("site-north/Day_Three")->nameLabel()->text(), QString("Day Three"));
    QCOMPARE(shown_messages(*demo.interface).size(), 1);  // only the save's success

    // And the other way: an Asset edited in the Project tab shows in the editor.
    demo.tree()->selectPath(demo.path("site-north/Day_Three/Extra"));
    // The editor already shows this Asset before the edit, so the check at the end proves it
    // refreshed without a new selection.
    QCOMPARE(demo.editor()->heading(), QString("Asset"));
    ContainerNode* node = demo.node("site-north/Day_Three");
    // Also guards the front() below, which must not be called on an empty list.
    QVERIFY(node && !node->container().assets.empty());
    node->open_asset(node->container().assets.front());
    FormDialog* edit = testing::find_form_dialog<DorvAssetProperties>(node);
    QVERIFY(edit);
    edit->form<DorvAssetProperties>()->fileWidget()->setMoveFile(MoveAssetFile::false_);
    edit->form<DorvAssetProperties>()->descriptionBox()->setPlainText("From the Project tab");
    QTest::mouseClick(edit->submitButton(), Qt::LeftButton);
    QCOMPARE(demo.editor()->assetPage()->descriptionBox()->toPlainText(), QString("From the Project tab"));
  }

  // With the first-start prompt cancelled no project is open: Analyze and
  // the File Tree's commands are disabled, and Analyze refuses. Opening a
  // root Container enables them.
  void nothingWorksBeforeAProjectIsOpen() {
    testing::SettingsScope settings;
    testing::TempFolder home;
    home.write("notes.txt", "not a project");
    const QByteArray saved_home = qgetenv("HOME");
    // HOME points at the temporary folder only while the interface is built and first read, so the
    // test doesn't depend on the real home folder. It is put back before anything else runs.
    qputenv("HOME", home.path().toUtf8());
    RootPrompts prompts;
    // Answers in place of the folder dialog, which would otherwise wait for a user.
    prompts.choose_folder = [](QWidget*, const QString&) { return QString(); };
    QMainWindow window;
    auto* interface = new DorvDesktopInterface(&window, "resources/base", false, prompts);
    testing::wait_until_read(*interface->project()->document());
    qputenv("HOME", saved_home);
    window.setCentralWidget(interface);
    window.show();
    DorvProject* project = interface->project();
    QVERIFY(!project->projectOpen());
    QVERIFY(!project->analysisControls()->button()->isEnabled());
    // A fixed wait, because a retrying check would pass at once on commands that start out
    // disabled. Once the model has loaded and updateCommands() has run, a command enabled by
    // mistake would show.
    QTest::qWait(200);  // the file model's first folder
    interface->fileTree()->updateCommands();
    for (const QString& key : all_commands)
      QVERIFY2(!interface->fileTree()->command(key)->isEnabled(), qPrintable(key));
    // Called directly, since the disabled button can't be clicked: analyze() itself must refuse,
    // leaving the state at ready and starting no process.
    project->analyze();
    QCOMPARE(project->analysis_state(), AnalysisState::ready);
    QVERIFY(project->runner()->process() == nullptr);

    testing::TempFolder scratch;
    QVERIFY(scratch.copy(QStringLiteral(DORV_SOURCE_DIR "/examples/demo"), "demo"));
    interface->set_root(scratch.file("demo"));
    QVERIFY(project->projectOpen());
    QVERIFY(project->analysisControls()->button()->isEnabled());
    // The project counts as open as soon as set_root() returns, but the File Tree's command may
    // follow later, so only this check retries.
    QTRY_VERIFY(interface->fileTree()->command("add_children")->isEnabled());
  }
};

// Supplies main() with the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(DemoCommandsTest)
#include "demo_commands_test.moc"
