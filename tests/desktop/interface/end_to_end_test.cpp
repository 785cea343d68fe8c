// The whole window on a copy of the demo project, step by step as a user
// goes: the File Tree tab makes a new day Container and its readings Asset
// (moving the logger's export into it), the properties editor names the
// Asset; the Project tab selects the days by a regular expression, tags
// them, adds scripts to them and runs the analysis with the real `dorv`.
// The files on disk and every message the window showed are checked.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <map>

#include "core/json.hpp"
#include "desktop/components/bulk/scripts_bulk_editor.hpp"
#include "desktop/components/bulk/tags_bulk_editor.hpp"
#include "desktop/components/file_tree/dorv_file_tree.hpp"
#include "desktop/components/messages/message_dialog.hpp"
#include "desktop/components/messages/message_list.hpp"
#include "desktop/components/metadata/metadata_widget.hpp"
#include "desktop/components/metadata/path_type_combo_box.hpp"
#include "desktop/components/project/analysis_controls.hpp"
#include "desktop/components/project/bulk_edit_bar.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project/search_panel.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/properties_editor/dorv_properties_editor.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/components/search/resource_search_widget.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/components/selectors/scripts_widget.hpp"
#include "desktop/interface/dorv_desktop_interface.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::MoveAssetFile;
using dorv::controller::PathType;
using dorv::controller::Resource;
using dorv::core::Json;
using dorv::desktop::AnalysisState;

namespace {

// Upper bound in milliseconds for the whole analysis run. The wait that uses it returns as soon as
// the state matches, so a larger value costs time only when the run hangs or fails.
constexpr int analysis_ms = 90000;

// The expected analysis results are worked out from these three rows: a count of 3, a minimum of
// 12, a maximum of 16 and a mean of (12 + 14 + 16) / 3 = 14. A changed row changes the expected
// summaries too.
const QByteArray south_day_2_readings = "time,temperature\n08:00,12.0\n12:00,14.0\n16:00,16.0\n";

// A script the days get in bulk: the number of readings into rows.txt.
const QByteArray count_rows_script = R"(import csv
import os

import dorv

project = dorv.DorvProject()
day = project.find_container()
readings = project.find_asset({"name": "Readings", "parent": day["_id"]})
with open(readings["file"], newline="") as f:
    rows = sum(1 for _ in csv.DictReader(f))
with open(os.path.join(os.environ["DORV_CONTAINER_ID"], "rows.txt"), "w") as f:
    f.write(f"{rows}\n")
)";

// Recursive copy that stops at the first entry that fails and leaves what was copied so far.
// QFile::copy does not overwrite, so a file already present in `to` makes it return false. The
// Hidden filter brings dot files along.
bool copy_tree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
    const QString target = QDir(to).filePath(entry.fileName());
    if (entry.isDir() ? !copy_tree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target)) return false;
  }
  return true;
}

// A file that cannot be opened gives a JSON null, so comparing the whole result with an expected
// object fails; text that is not JSON throws from the parser instead.
Json read_json(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return nullptr;
  return Json::parse(in.readAll().toStdString());
}

// A missing file and an empty one both read as empty bytes, so this proves a file exists only when
// compared with text that is not empty.
QByteArray read(const QString& file) {
  QFile in(file);
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The build's staged Python packages, which the demo's scripts import: in
// the build folder that made `dorv`.
QString python_packages() {
#ifdef DORV_PYTHON_PACKAGES
  return QStringLiteral(DORV_PYTHON_PACKAGES);
#else
  QDir dir = QFileInfo(QStringLiteral(DORV_PROGRAM)).absoluteDir();
  // Climbs from the program's folder to the nearest one holding CMakeCache.txt: for build/bin/dorv
  // it tries build/bin, then build, and the result is build/python-packages. cdUp() fails at the
  // top of the file system, which ends the loop when there is no such folder.
  while (!dir.exists(QStringLiteral("CMakeCache.txt")) && dir.cdUp()) {
  }
  return dir.filePath(QStringLiteral("python-packages"));
#endif
}

// The build's `dorv` first on PATH and its Python packages on PYTHONPATH;
// the interactive shell starts from a home without start-up files.
class AnalysisEnvironment {
 public:
  AnalysisEnvironment() {
    // The old values are taken before anything is set, as the new PATH is built from the saved one
    // and the destructor puts all three back.
    for (const char* name : {"PATH", "HOME", "PYTHONPATH"}) saved_[name] = qgetenv(name);
    // The link gives the program the plain name `dorv` in a folder that holds nothing else put
    // there by this class, so putting that folder on PATH exposes no neighbours of the real
    // program.
    QFile::link(QStringLiteral(DORV_PROGRAM), home_.file("dorv"));
    // The link's folder comes first, so this build's `dorv` is found before an installed one; the
    // old PATH stays behind it for the other programs a run needs.
    qputenv("PATH", home_.path().toUtf8() + ':' + saved_["PATH"]);
    qputenv("HOME", home_.path().toUtf8());
    qputenv("PYTHONPATH", python_packages().toUtf8());
  }
  // The body runs before the members are destroyed, so PATH and HOME no longer point at `home_` by
  // the time that folder object goes away.
  ~AnalysisEnvironment() {
    for (const auto& [name, value] : saved_) qputenv(name.c_str(), value);
  }

 private:
  testing::TempFolder home_;
  std::map<std::string, QByteArray> saved_;
};

// "type: text" of every message in the messages window, oldest first.
QStringList shown_messages(const DorvDesktopInterface& interface) {
  // Widgets given to deleteLater() stay children until their deferred delete is handled, so
  // without this the search below could still report labels of messages already dismissed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList out;
  QString type;
  for (const QLabel* label : interface.messages()->list()->findChildren<QLabel*>()) {
    // A label carrying the `message_type` property opens a message and the text labels after it
    // take that type. This relies on the type label coming before its text among the list's
    // children.
    if (label->property("message_type").isValid()) {
      type = label->property("message_type").toString();
    } else if (!label->text().isEmpty()) {
      out << type + ": " + label->text();
    }
  }
  return out;
}

// Script associations of a `_scripts.json` by script text: (priority, autorun).
std::map<std::string, std::pair<int, bool>> associations(const QString& file) {
  // Keyed by script text, so two entries with the same text would collapse into the last one. A
  // file that cannot be opened reads as null and gives an empty map.
  std::map<std::string, std::pair<int, bool>> out;
  for (const Json& entry : read_json(file))
    out[entry.at("script").get<std::string>()] = {entry.at("priority").get<int>(), entry.at("autorun").get<bool>()};
  return out;
}

}  // namespace

// One walk through the window rather than separate tests: Qt Test runs the slots in the order they
// are declared, and each works on the files, selection and messages the earlier ones left. A new
// slot belongs at the point in the story where its state exists, and must append to `said`
// whatever messages it causes.
class EndToEndTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;
  // Declared before `window`, so it is destroyed after it: the window and the interface inside it
  // are gone before the folder they show.
  testing::TempFolder scratch;
  QString root;
  QMainWindow window;
  // Not deleted here: it is created with `window` as parent and becomes its central widget, so the
  // window owns it.
  DorvDesktopInterface* interface = nullptr;

  // What the messages window should hold so far, "type: text", oldest first.
  QStringList said;

  QString path(const QString& relative) const { return root + "/" + relative; }

  // Clicks a File Tree command on `folder` and returns its dialog.
  template <class Form>
  FormDialog* open_command(const QString& folder, const QString& command) {
    DorvFileTree* tree = interface->fileTree();
    // Clears away an earlier dialog that is closed but still waiting for deletion, which the
    // search for a form dialog below could otherwise find instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tree->selectPath(path(folder));
    // QVERIFY cannot be used in a function that returns a value, so each failed step returns null
    // and the caller's QVERIFY reports it. The selection must be exactly this folder, since the
    // command acts on what is selected.
    if (tree->selected_paths() != QStringList{path(folder)}) return nullptr;
    // A click on a disabled button does nothing, so this stops here instead of looking for a
    // dialog that never opened.
    if (!tree->command(command)->isEnabled()) return nullptr;
    QTest::mouseClick(tree->command(command), Qt::LeftButton);
    FormDialog* dialog = testing::find_form_dialog<Form>(tree);
    if (dialog && !QTest::qWaitForWindowExposed(dialog)) return nullptr;
    return dialog;
  }

  QStringList selected_days() const {
    QStringList out;
    for (const QString& id : interface->project()->get_selected(Resource::container))
      out << QDir(root).relativeFilePath(id);
    // Sorted so that comparisons do not depend on the order in which the selection is returned.
    out.sort();
    return out;
  }

 private slots:
  // The demo, a new plain folder for a third day of Site South with an
  // empty readings folder, the logger's export beside it and a new script.
  void initTestCase() {
    QSettings().clear();
    // The new Asset's `creator` is checked against this name later on.
    QSettings().setValue("username", "Ada");
    root = scratch.file("demo");
    QVERIFY(copy_tree(QStringLiteral(DORV_SOURCE_DIR "/examples/demo"), root));
    // All changes to the copy are made before the interface is created, so its first read of the
    // project already meets them.
    QVERIFY(QDir().mkpath(path("site-south/day-2/readings")));
    scratch.write("demo/site-south/logger-export.csv", south_day_2_readings);
    scratch.write("demo/scripts/count_rows.py", count_rows_script);

    interface = new DorvDesktopInterface(&window, "resources/base", false, {}, root);

    testing::wait_until_read(*interface->project()->document());
    window.setCentralWidget(interface);
    window.resize(1200, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(interface->root(), root);
  }

  void fileTreeMakesTheDayAndItsReadings() {
    interface->tabs()->setCurrentIndex(1);
    auto* container = open_command<DorvContainerProperties>("site-south/day-2", "make_container");
    QVERIFY(container);
    DorvContainerProperties* form = container->form<DorvContainerProperties>();
    form->nameField()->setText("Day 2");
    // With renaming off the folder stays `day-2` whatever name is typed; the later steps find it
    // by that path.
    form->renameBox()->setChecked(false);
    form->typeField()->setText("session");
    form->tagsField()->setText("field");
    QTest::mouseClick(form->metadataWidget()->addButton(), Qt::LeftButton);
    form->metadataWidget()->rows()[0].name->setText("date");
    qobject_cast<QLineEdit*>(form->metadataWidget()->rows()[0].value)->setText("2026-11-05");
    QTest::mouseClick(container->submitButton(), Qt::LeftButton);

    const Json day = read_json(path("site-south/day-2/_container.json"));
    QCOMPARE(day["name"], Json("Day 2"));
    QCOMPARE(day["type"], Json("session"));
    QCOMPARE(day["tags"], Json::parse(R"(["field"])"));
    QCOMPARE(day["metadata"], Json::parse(R"({"date": "2026-11-05"})"));

    auto* asset = open_command<DorvAssetProperties>("site-south/day-2/readings", "make_asset");
    QVERIFY(asset);
    AssetFileWidget* file = asset->form<DorvAssetProperties>()->fileWidget();
    file->setFile(path("site-south/logger-export.csv"));
    // Moving puts the export in the Asset's own folder, so the stored `file` is the bare file name
    // and the original beside the day folders must be gone.
    file->setMoveFile(MoveAssetFile::move);
    asset->form<DorvAssetProperties>()->renameBox()->setChecked(false);
    QTest::mouseClick(asset->submitButton(), Qt::LeftButton);

    const Json readings = read_json(path("site-south/day-2/readings/_asset.json"));
    QCOMPARE(readings["file"], Json("logger-export.csv"));
    // No name was typed: the form took it from the chosen file, without its extension.
    QCOMPARE(readings["name"], Json("logger-export"));
    QCOMPARE(readings["creator"], Json("Ada"));
    QCOMPARE(read(path("site-south/day-2/readings/logger-export.csv")), south_day_2_readings);
    QVERIFY(!QFileInfo::exists(path("site-south/logger-export.csv")));
    // `said` is still empty: creating resources through these dialogs puts nothing in the messages
    // window, unlike a save in the properties editor.
    QCOMPARE(shown_messages(*interface), said);
  }

  void propertiesEditorNamesTheReadings() {
    DorvPropertiesEditor* editor = interface->propertiesEditor();
    // The day is shown first so that the editor has to switch from its Container page to its Asset
    // page for the next selection.
    interface->fileTree()->selectPath(path("site-south/day-2"));
    QCOMPARE(editor->heading(), QString("Container"));
    interface->fileTree()->selectPath(path("site-south/day-2/readings"));
    QCOMPARE(editor->heading(), QString("Asset"));
    DorvAssetProperties* page = editor->assetPage();
    QCOMPARE(page->nameField()->text(), QString("logger-export"));
    page->nameField()->setText("Readings");
    page->renameBox()->setChecked(false);
    page->typeField()->setText("raw");
    page->descriptionBox()->setPlainText("Logger export, second day");
    page->tagsField()->setText("raw, south");
    // Empties the metadata rows, so the row added next is certain to be row 0.
    page->metadataWidget()->setValue(Json::object());
    QTest::mouseClick(page->metadataWidget()->addButton(), Qt::LeftButton);
    page->metadataWidget()->rows()[0].name->setText("logger");
    qobject_cast<QLineEdit*>(page->metadataWidget()->rows()[0].value)->setText("L-09");
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);

    const Json readings = read_json(path("site-south/day-2/readings/_asset.json"));
    QCOMPARE(readings["name"], Json("Readings"));
    QCOMPARE(readings["type"], Json("raw"));
    QCOMPARE(readings["description"], Json("Logger export, second day"));
    QCOMPARE(readings["tags"], Json::parse(R"(["raw", "south"])"));
    QCOMPARE(readings["metadata"], Json::parse(R"({"logger": "L-09"})"));
    QCOMPARE(readings["file"], Json("logger-export.csv"));
    QVERIFY(QFileInfo::exists(path("site-south/day-2/readings/logger-export.csv")));
    // Recorded before the comparison, and kept for the later slots, which check the whole message
    // history again.
    said << "success: site-south/day-2/readings saved.";
    QCOMPARE(shown_messages(*interface), said);
  }

  void projectSelectsTheDaysBySearch() {
    interface->tabs()->setCurrentIndex(0);
    DorvProject* project = interface->project();
    // The tree was drawn before the new day existed.
    QTest::mouseClick(project->refreshButton(), Qt::LeftButton);
    QTest::mouseClick(project->searchToggle(), Qt::LeftButton);
    QVERIFY(project->searchPanel()->isVisibleTo(project));
    ResourceSearchWidget* form = project->searchForm();
    // The C++ string holds the expression `Day \d`, which needs a digit after the blank: it
    // matches "Day 1" and "Day 2" but not a name such as "Day summary".
    form->nameField()->setText("Day \\d");
    for (auto* button : form->resourceFilter()->buttons()) {
      if (button->text() == "Containers") QTest::mouseClick(button, Qt::LeftButton);
    }
    QTest::mouseClick(project->searchPanel()->searchButton(), Qt::LeftButton);
    QCOMPARE(selected_days(),
             (QStringList{"site-north/day-1", "site-north/day-2", "site-south/day-1", "site-south/day-2"}));
    QVERIFY(project->get_selected(Resource::asset).isEmpty());
    QVERIFY(project->searchPanel()->isVisibleTo(project));  // open, its query kept, for the next search
    QVERIFY(project->bulkBar()->isVisibleTo(project));
    QCOMPARE(shown_messages(*interface), said);
  }

  void bulkTagsAndScriptsTheDays() {
    DorvProject* project = interface->project();
    QTest::mouseClick(project->bulkBar()->button("Tags"), Qt::LeftButton);
    FormDialog* tags = testing::find_form_dialog<TagsBulkEditor>(project);
    QVERIFY(tags);
    tags->form<TagsBulkEditor>()->addField()->setText("checked");
    QTest::mouseClick(tags->submitButton(), Qt::LeftButton);

    // The closed tags dialog must be gone before the next form dialog is looked up under the same
    // project widget.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mouseClick(project->bulkBar()->button("Scripts"), Qt::LeftButton);
    FormDialog* scripts = testing::find_form_dialog<ScriptsBulkEditor>(project);
    QVERIFY(scripts);
    ScriptsWidget* edit = scripts->form<ScriptsBulkEditor>()->editList();
    // The new day has no scripts, so none is common to all four.
    QCOMPARE(edit->rows().size(), std::size_t(0));
    const struct {
      const char* script;
      int priority;
    } added[] = {{"scripts/summarise_day.py", 1}, {"scripts/count_rows.py", 2}};
    for (const auto& [script, priority] : added) {
      QTest::mouseClick(edit->addButton(), Qt::LeftButton);
      const int row = int(edit->rows().size()) - 1;
      edit->setRowFile(row, path(script));
      // The file is set as a full path; the root path type is what makes it stored as
      // `root:/scripts/...`, the text the associations are compared with below.
      edit->rows()[row].path_type->setCurrentType(PathType::root);
      edit->rows()[row].priority->setValue(priority);
      edit->rows()[row].autorun->setChecked(true);
    }
    QTest::mouseClick(scripts->submitButton(), Qt::LeftButton);

    const auto days = selected_days();
    QCOMPARE(days.size(), qsizetype(4));  // the tree was read again with the selection kept
    for (const QString& day : days) {
      QCOMPARE(read_json(path(day + "/_container.json"))["tags"], Json::parse(R"(["field", "checked"])"));
      // The same script text replaces the stored association; a new one is added.
      std::map<std::string, std::pair<int, bool>> expected{{"root:/scripts/summarise_day.py", {1, true}},
                                                           {"root:/scripts/count_rows.py", {2, true}}};
      // The three demo days keep the association they already had, which the bulk edit did not
      // name. The new day had none, so it ends with just the two added scripts.
      if (day != "site-south/day-2") expected["../../scripts/check_readings.py"] = {0, true};
      QCOMPARE(associations(path(day + "/_scripts.json")), expected);
    }
    // Only the days changed.
    QCOMPARE(read_json(path("site-south/_container.json"))["tags"], Json::array());
    // Site South contains two of the edited days, so its own files show that the edit did not
    // spread to their parent.
    QCOMPARE(associations(path("site-south/_scripts.json")).size(), std::size_t(1));
    QCOMPARE(shown_messages(*interface), said);
  }

  void analysisRunsTheScripts() {
    // Fails at once, naming the folder, when the Python module was not built; otherwise the
    // scripts could not import `dorv` and the cause would be hard to see from the missing results.
    QVERIFY2(!QDir(python_packages() + "/dorv").entryList({"_dorv*.so"}, QDir::Files).isEmpty(),
             qPrintable("no built Python module in " + python_packages() + "/dorv"));
    // Must exist before the button is clicked, since a started process inherits the environment of
    // that moment, and must live until the run is over.
    AnalysisEnvironment environment;
    DorvProject* project = interface->project();
    // One Container or the root: nothing selected runs the whole study.
    project->clear_all_selections();
    // The state is compared right after the click, without an event loop in between, so the click
    // itself must switch it to running. This also keeps the wait below from passing on the ready
    // state that came before the run.
    QTest::mouseClick(project->analysisControls()->button(), Qt::LeftButton);
    QCOMPARE(project->analysis_state(), AnalysisState::running);
    QTRY_COMPARE_WITH_TIMEOUT(project->analysis_state(), AnalysisState::ready, analysis_ms);

    const Json day = read_json(path("site-south/day-2/summary/_asset.json"));
    QCOMPARE(day["name"], Json("Day summary"));
    QCOMPARE(read_json(path("site-south/day-2/summary/summary.json")),
             Json::parse(R"({"date": "2026-11-05", "site": "south", "count": 3, "mean": 14.0,
                             "min": 12.0, "max": 16.0})"));
    const Json south = read_json(path("site-south/summary/summary.json"));
    // Day 1 of Site South averages 17.15; the new day 14.0.
    QCOMPARE(south, Json::parse(R"({"site": "south", "days": 2, "mean": 15.575})"));
    // Both sites are summarised, although the scripts were added while only days were selected,
    // because the run starts at the root.
    QCOMPARE(read_json(path("site-north/summary/summary.json"))["days"], Json(2));
    // The expected table is built from the site summaries on disk, so it checks that the study's
    // table agrees with them. QByteArray::number gives up to six significant digits: 15.575 stays
    // 15.575.
    QCOMPARE(read(path("summary/sites.csv")),
             QByteArray("site,mean\nnorth,") +
                 QByteArray::number(read_json(path("site-north/summary/summary.json"))["mean"].get<double>()) +
                 "\nsouth," + QByteArray::number(south["mean"].get<double>()) + "\n");
    for (const QString rows : {"site-north/day-1", "site-north/day-2", "site-south/day-1"})
      QCOMPARE(read(path(rows + "/rows.txt")), QByteArray("4\n"));
    // The new day's export has three data rows, against four in each demo day; the header line is
    // not counted, as DictReader takes it for the column names.
    QCOMPARE(read(path("site-south/day-2/rows.txt")), QByteArray("3\n"));
    // What scripts print stays with the run; the run itself prints nothing.
    said << "success: Analysis complete.";
    QCOMPARE(shown_messages(*interface), said);
  }
};

// The macro creates the QApplication before the test object, which is what allows a QMainWindow as
// a plain member of the class.
QTEST_MAIN(EndToEndTest)
#include "end_to_end_test.moc"
