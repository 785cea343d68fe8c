// The file tree: which commands a selection enables, and what the commands
// write to disk through their dialogs.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTreeView>
#include <vector>

#include "controller/resource_ops/notes.hpp"
#include "desktop/components/file_tree/dorv_file_tree.hpp"
#include "desktop/components/metadata/path_type_combo_box.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/components/resource_forms/dorv_scripts.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/components/selectors/scripts_widget.hpp"
#include "desktop/document/project_document.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::MoveAssetFile;
using dorv::controller::PathType;
using dorv::core::Json;

namespace {

// enabled() lists commands in this order, so the lists that tests expect must follow it too. The
// command rename_note is not included and is checked on its own where needed.
const QStringList all_commands{"make_container", "add_children", "make_asset",
                               "add_assets",     "set_scripts",  "add_scripts"};

// The nullptr becomes a JSON null, not a pointer, so a file that cannot be opened is not reported
// here.
Json read_json(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return nullptr;
  return Json::parse(in.readAll().toStdString());
}

// A Container root holding a plain folder, a Container, an Asset, a folder
// with both resource files and a data file; the tree shows it.
struct Fixture {
  // Declared first, so it is in place before the constructor writes settings and lasts until the
  // other members are gone.
  testing::SettingsScope settings;
  testing::TempFolder project;
  QFileSystemModel model;
  // Owned by the fixture and deleted in its destructor; it has no parent that would do so.
  DorvFileTree* tree = nullptr;
  std::vector<Message> messages;

  Fixture() {
    project.write("_container.json", R"({"name": "root"})");
    // The hidden file is there only so that the folder exists; it makes the folder neither a
    // Container nor an Asset.
    project.write("plain/.keep", "");
    project.write("plain2/.keep", "");
    project.write("site/_container.json", R"({"name": "site"})");
    project.write("site/readings/_asset.json", R"({"name": "readings", "file": "r.csv"})");
    project.write("site/readings/r.csv", "a,b\n");
    project.write("both/_container.json", "{}");
    project.write("both/_asset.json", "{}");
    project.write("notes.txt", "hello");
    // The root setting and the root path of the model are both in place before the tree is built
    // over them.
    QSettings().setValue("root", project.path());
    model.setRootPath(project.path());
    tree = new DorvFileTree(&model);
    QObject::connect(tree, &DorvFileTree::message, [this](const Message& m) { messages.push_back(m); });
    // Shown because the tests click its buttons and check whether its view is visible.
    tree->show();
  }
  // The body of a destructor runs before the members are destroyed, so the tree goes while the
  // model it shows and the message list it reports to are still alive.
  ~Fixture() { delete tree; }

  QString path(const QString& relative) const { return project.file(relative); }

  // Replaces the selection in the tree; an empty list just clears it. The rows are added one by
  // one, so the selection changes in several steps and keeps the order given. A failed QVERIFY2
  // leaves only this helper, not the test that called it.
  void select(const QStringList& relatives) {
    tree->selectionModel()->clearSelection();
    for (const QString& relative : relatives) {
      const QModelIndex index = model.index(path(relative));
      QVERIFY2(index.isValid(), qPrintable(relative));
      tree->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  // Reads the buttons as they are now, without asking the tree to work out their states again.
  QStringList enabled() const {
    QStringList out;
    for (const QString& key : all_commands)
      if (tree->command(key)->isEnabled()) out << key;
    return out;
  }

  // Clicks a command and returns the dialog that holds the given form. The result is null when the
  // command is not enabled in time, when no such dialog is found or when its window does not
  // appear, so callers check it before use. Pending deletions are carried out first, so a pointer
  // from an earlier call may be dead afterwards.
  template <class Form>
  FormDialog* open(const QString& command) {
    // Dialogs of earlier commands are gone first, so the new one is found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With nothing selected the states wait for the model's first folder.
    if (!QTest::qWaitFor([&] { return tree->command(command)->isEnabled(); })) return nullptr;
    QTest::mouseClick(tree->command(command), Qt::LeftButton);
    FormDialog* dialog = testing::find_form_dialog<Form>(tree);
    if (dialog && !QTest::qWaitForWindowExposed(dialog)) return nullptr;
    return dialog;
  }

  QStringList texts() const {
    QStringList out;
    for (const auto& m : messages) out << m.message;
    return out;
  }
};

}  // namespace

class FileTreeTest : public QObject {
  Q_OBJECT

 private slots:
  void layoutAndSelectedPaths() {
    Fixture f;
    QCOMPARE(f.tree->root(), f.project.path());
    // Column 1 of QFileSystemModel is the file size.
    QVERIFY(f.tree->view()->isColumnHidden(1));
    QCOMPARE(f.tree->view()->columnWidth(0), 300);
    QCOMPARE(f.tree->command("make_container")->text(), QString("Make Container"));
    QCOMPARE(f.tree->command("add_children")->text(), QString("Add Child"));
    QCOMPARE(f.tree->command("add_assets")->text(), QString("Add Asset"));
    // Nothing selected stands for the root; a row selected in every column counts once.
    QCOMPARE(f.tree->selected_paths(), QStringList{f.project.path()});
    // The helper selects whole rows, so every column of plain is selected, and its path must still
    // come back once.
    f.select({"plain"});
    QCOMPARE(f.tree->selected_paths(), QStringList{f.path("plain")});
  }

  void commandStates_data() {
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QStringList>("enabled");
    // Shared by the row with nothing selected and the row for site, since an empty selection
    // stands for the root, which is a Container as well.
    const QStringList container_commands{"add_children", "add_assets", "set_scripts", "add_scripts"};
    QTest::newRow("nothing selected, Container root") << QStringList{} << container_commands;
    QTest::newRow("a file") << QStringList{"notes.txt"} << QStringList{};
    // Either folder alone would allow make_container and make_asset, as the next row shows; two at
    // once allow neither.
    QTest::newRow("two folders") << QStringList{"plain", "plain2"} << QStringList{};
    QTest::newRow("plain folder") << QStringList{"plain"} << QStringList{"make_container", "make_asset"};
    QTest::newRow("Container") << QStringList{"site"} << container_commands;
    QTest::newRow("Asset folder") << QStringList{"site/readings"} << QStringList{};
    // A folder with both resource files counts as neither kind, so nothing is offered for it.
    QTest::newRow("both resource files") << QStringList{"both"} << QStringList{};
  }

  void commandStates() {
    QFETCH(QStringList, selection);
    QFETCH(QStringList, enabled);
    Fixture f;
    f.select({"plain"});  // a selection change computes the states
    // For the row with an empty list this clears the folder selected just before, so the state has
    // to return to that of the root.
    f.select(selection);
    // Asked for directly, so the comparison does not depend on when the tree would refresh by
    // itself.
    f.tree->updateCommands();
    QCOMPARE(f.enabled(), enabled);
  }

  // Over the open project's document: one selection for both tabs, and what a read brings.
  void followsTheDocumentBothWays() {
    Fixture f;
    ProjectDocument document;
    QVERIFY(document.load(f.project.path()));
    f.tree->setDocument(&document);
    // QFileSystemModel reads folders in the background, so a path has no valid index until its
    // folder has arrived. Selecting earlier would fail in the helper.
    QTRY_VERIFY(f.model.index(f.path("site/readings")).isValid());

    // Rows that are resources select them in the document; others stand for nothing there.
    f.select({"site/readings"});
    QCOMPARE(document.selected_assets_of(f.path("site")), QStringList{f.path("site/readings")});
    QVERIFY(document.selection().containers.isEmpty());
    // Three rows are selected, but only site is a resource; the plain folder and the text file
    // leave no trace in the document. The Asset selected before is dropped.
    f.select({"site", "plain", "notes.txt"});
    QCOMPARE(document.selection().containers, QStringList{f.path("site")});
    QVERIFY(!document.selection().has_assets());

    // The other way round, as a click in the Project tab selects; a row that
    // stands for nothing in the document stays.
    document.clear_container_selection();
    // Clearing the Containers in the document takes away the row of site and leaves the other two,
    // in their order.
    QCOMPARE(f.tree->selected_paths(), (QStringList{f.path("plain"), f.path("notes.txt")}));
    // The file r.csv is the data file of the Asset readings. Its row already represents that
    // Asset, so selecting the Asset in the document neither moves the selection to the folder nor
    // adds a second row.
    f.select({"site/readings/r.csv"});
    document.select_asset(f.path("site"), f.path("site/readings"));
    QCOMPARE(f.tree->selected_paths(), QStringList{f.path("site/readings/r.csv")});  // it stands for the Asset
    f.select({});
    // Both sides start empty here, so the row that appears next can only have come from the
    // document.
    document.clear_asset_selection();
    document.select_asset(f.path("site"), f.path("site/readings"));
    QCOMPARE(f.tree->selected_paths(), QStringList{f.path("site/readings")});
    document.select_container(f.path("site"));
    // The document can hold an Asset and a Container at once, and the tree adds the second row
    // behind the first.
    QCOMPARE(f.tree->selected_paths(), (QStringList{f.path("site/readings"), f.path("site")}));

    // An Asset and a note made beside the document show once it reads them again.
    f.select({});
    // Written straight to disk, so the document does not know the Asset until it reads site again.
    f.project.write("site/later/_asset.json", R"({"name": "later"})");
    dorv::controller::create_note(f.path("site").toStdString(), "about", "text");
    document.reread_subtree(f.path("site"));
    // The read started above ends later. The model picks up the new files on its own schedule,
    // which is why it gets separate waits below.
    QVERIFY(testing::wait_until_read(document));
    QVERIFY(document.contains(f.path("site"), f.path("site/later")));
    QTRY_VERIFY(f.model.index(f.path("site/later")).isValid());
    QTRY_VERIFY(f.model.index(f.path("site/_notes/about.md")).isValid());
    f.select({"site/later"});
    QCOMPARE(document.selected_assets_of(f.path("site")), QStringList{f.path("site/later")});
    f.select({"site/_notes/about.md"});
    // The row is a note, not a resource: rename_note is offered for it, while the Asset selected
    // before leaves the selection of the document.
    f.tree->updateCommands();
    QVERIFY(f.tree->command("rename_note")->isEnabled());
    QVERIFY(!document.selection().has_assets());
  }

  // The root is the document's: one opened there roots the model and the
  // view at once, before its read arrives; no root hides the folders.
  void theRootIndexFollowsTheDocument() {
    Fixture f;
    ProjectDocument document;
    f.tree->setDocument(&document);
    // The document has no project open yet, so the view is hidden even though the fixture gave the
    // tree a root of its own.
    QVERIFY(!f.tree->view()->isVisible());
    testing::TempFolder other;
    other.write("_container.json", "{}");
    other.write("inner/.keep", "");
    // Selects a row of the old project, so the check below can show that no selection survives the
    // change of root.
    f.tree->view()->selectionModel()->select(f.model.index(f.path("plain")), QItemSelectionModel::Select);
    document.open(other.path());
    // The read is still under way here, so the checks that follow really see the state before its
    // result.
    QVERIFY(document.loading());
    QCOMPARE(f.model.rootPath(), other.path());
    QCOMPARE(f.tree->root(), other.path());
    QCOMPARE(f.tree->view()->rootIndex(), f.model.index(other.path()));
    QVERIFY(f.tree->view()->isVisible());
    QVERIFY(!f.tree->view()->selectionModel()->hasSelection());
    QVERIFY(testing::wait_until_read(document));
    QTRY_VERIFY(f.model.index(other.file("inner")).isValid());
    // The new folder hangs directly under the root index of the view, which shows that the index
    // stayed valid while the model filled in.
    QCOMPARE(f.model.index(other.file("inner")).parent(), f.tree->view()->rootIndex());

    // An empty path closes the project; the tree then reports an empty root and does not fall back
    // to the earlier one.
    document.open(QString());
    QVERIFY(!f.tree->view()->isVisible());
    QVERIFY(f.tree->root().isEmpty());
  }

  void firstFolderLoadComputesStates() {
    Fixture f;
    // Nothing is selected and updateCommands is not called, so the states must come from the model
    // loading its first folder. The macro tries again until they match or time runs out.
    QTRY_COMPARE(f.enabled(), (QStringList{"add_children", "add_assets", "set_scripts", "add_scripts"}));
  }

  void makeAsset_data() {
    // The enum travels through the table as an int and is cast back when the test uses it.
    QTest::addColumn<int>("move");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected_name");
    QTest::addColumn<bool>("source_stays");
    // With no name typed, results.csv gives the name "results". The last column tells whether the
    // source file still exists afterwards: a move takes it away, a copy leaves it.
    QTest::newRow("move, empty name") << int(MoveAssetFile::move) << ""
                                      << "results" << false;
    QTest::newRow("copy, typed name") << int(MoveAssetFile::copy) << "Day one"
                                      << "Day one" << true;
  }

  void makeAsset() {
    QFETCH(int, move);
    QFETCH(QString, name);
    QFETCH(QString, expected_name);
    QFETCH(bool, source_stays);
    Fixture f;
    // Expected below as the creator of the new Asset, with the creator type "user".
    QSettings().setValue("username", "Ada");
    // A second temporary folder, so the data file comes from outside the project.
    testing::TempFolder elsewhere;
    elsewhere.write("results.csv", "x\n1\n");
    f.select({"plain"});
    auto* dialog = f.open<DorvAssetProperties>("make_asset");
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    dialog->form<DorvAssetProperties>()->nameField()->setText(name);
    dialog->form<DorvAssetProperties>()->fileWidget()->setFile(elsewhere.file("results.csv"));
    dialog->form<DorvAssetProperties>()->fileWidget()->setMoveFile(static_cast<MoveAssetFile>(move));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);

    QVERIFY2(f.messages.empty(), qPrintable(f.texts().join("; ")));
    const Json asset = read_json(f.path("plain/_asset.json"));
    // The file now lies in the Asset's own folder after a move as well as after a copy, so the
    // bare file name is enough as its path.
    QCOMPARE(asset.value("file", Json()), Json("results.csv"));
    QCOMPARE(asset.value("name", Json()), Json(expected_name.toStdString()));
    QCOMPARE(asset.value("creator_type", Json()), Json("user"));
    QCOMPARE(asset.value("creator", Json()), Json("Ada"));
    QCOMPARE(f.project.read("plain/results.csv"), QByteArray("x\n1\n"));
    QCOMPARE(QFileInfo::exists(elsewhere.file("results.csv")), source_stays);
  }

  void addAssetWithRootPathType() {
    Fixture f;
    f.project.write("data/raw.csv", "1\n");
    f.select({"site"});
    auto* dialog = f.open<DorvAssetProperties>("add_assets");
    QVERIFY(dialog);
    auto* file = dialog->form<DorvAssetProperties>()->fileWidget();
    // Neither move nor copy: the file stays in data, and the Asset only records where it is.
    file->setMoveFile(MoveAssetFile::false_);
    file->setFile(f.path("data/raw.csv"));
    file->pathTypeBox()->setCurrentType(PathType::root);
    QCOMPARE(file->pathType(), PathType::root);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);

    QVERIFY2(f.messages.empty(), qPrintable(f.texts().join("; ")));
    // Add Asset makes a new folder below the Container, here raw, named after raw.csv because no
    // name was typed. Make Asset would turn the selected folder itself into the Asset.
    const Json asset = read_json(f.path("site/raw/_asset.json"));
    QCOMPARE(asset.value("file", Json()), Json("root:/data/raw.csv"));
    QCOMPARE(asset.value("name", Json()), Json("raw"));
    QVERIFY(QFileInfo::exists(f.path("data/raw.csv")));
    // The path is recorded from the root of the project, and no second copy appears in the Asset
    // folder.
    QVERIFY(!QFileInfo::exists(f.path("site/raw/raw.csv")));
  }

  // Make Asset and Add Asset write nothing until a data file is chosen:
  // Enter in the name field does not submit.
  void assetCommandsWaitForADataFile_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("folder");
    QTest::newRow("make") << "make_asset"
                          << "plain";
    QTest::newRow("add") << "add_assets"
                         << "site";
  }
  void assetCommandsWaitForADataFile() {
    QFETCH(QString, command);
    QFETCH(QString, folder);
    Fixture f;
    f.select({folder});
    // Taken before the dialog opens and compared after the attempts, so any new visible file or
    // folder would show, whatever its name.
    const QStringList before = QDir(f.path(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    auto* dialog = f.open<DorvAssetProperties>(command);
    QVERIFY(dialog);
    QVERIFY(!dialog->submitButton()->isEnabled());
    QLineEdit* name = dialog->form<DorvAssetProperties>()->nameField();
    // Typing a name is not enough: Enter and a click on the disabled button must both leave the
    // dialog open.
    QTest::keyClicks(name, "day");
    QTest::keyClick(name, Qt::Key_Return);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QCOMPARE(QDir(f.path(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY2(f.messages.empty(), qPrintable(f.texts().join("; ")));
    // Closes the dialog without submitting, so it does not stay open when the fixture is torn
    // down.
    dialog->reject();
  }

  // A move of a file another Asset records is refused with a message naming
  // that Asset; the file stays with it.
  void moveOfAnotherAssetsFileIsRefused() {
    Fixture f;
    f.select({"plain"});
    auto* dialog = f.open<DorvAssetProperties>("make_asset");
    QVERIFY(dialog);
    auto* file = dialog->form<DorvAssetProperties>()->fileWidget();
    // The Asset in site/readings records this file as its own, so moving it would leave that Asset
    // pointing at nothing.
    file->setFile(f.path("site/readings/r.csv"));
    file->setMoveFile(MoveAssetFile::move);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QCOMPARE(f.messages.size(), std::size_t(1));
    QCOMPARE(f.messages.front().type, MessageType::error);
    // The message has to give both the quoted name and the folder, since names alone need not be
    // unique.
    QVERIFY2(f.texts().front().contains("\"readings\"") && f.texts().front().contains(f.path("site/readings")),
             qPrintable(f.texts().front()));
    QCOMPARE(f.project.read("site/readings/r.csv"), QByteArray("a,b\n"));
    // The refusal leaves nothing half done: plain is not an Asset and the file was not moved into
    // it.
    QVERIFY(!QFileInfo::exists(f.path("plain/_asset.json")));
    QVERIFY(!QFileInfo::exists(f.path("plain/r.csv")));
  }

  void containerCommands() {
    Fixture f;
    // Nothing selected: "Add Child" adds under the Container root.
    auto* dialog = f.open<DorvContainerProperties>("add_children");
    QVERIFY(dialog);
    dialog->form<DorvContainerProperties>()->nameField()->setText("North");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // Add Child makes a new folder under the root, named after the Container.
    QCOMPARE(read_json(f.path("North/_container.json")).value("name", Json()), Json("North"));

    f.select({"plain"});
    // This call may delete the first dialog, so the old pointer is replaced and must not be used
    // again.
    dialog = f.open<DorvContainerProperties>("make_container");
    QVERIFY(dialog);
    dialog->form<DorvContainerProperties>()->typeField()->setText("site");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // Make Container writes into the selected folder itself and adds no folder below it.
    QCOMPARE(read_json(f.path("plain/_container.json")).value("type", Json()), Json("site"));
    QVERIFY2(f.messages.empty(), qPrintable(f.texts().join("; ")));
  }

  void refusalsAndFailuresAreMessages() {
    Fixture f;
    // The folder became a Container while the dialog was open.
    f.select({"plain"});
    auto* dialog = f.open<DorvContainerProperties>("make_container");
    QVERIFY(dialog);
    // The command was allowed when the dialog opened, so only a check made at submit can notice
    // this. It reports an error instead of overwriting the new file.
    f.project.write("plain/_container.json", "{}");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QCOMPARE(f.texts(), QStringList{f.path("plain") + " is already a Container"});
    QCOMPARE(f.messages.back().type, MessageType::error);

    // A data file that is gone cannot be moved: one message, nothing escapes.
    f.messages.clear();
    f.select({"plain2"});
    auto* asset = f.open<DorvAssetProperties>("make_asset");
    QVERIFY(asset);
    // This file was never written. The form accepts the path, so the failure comes up only when
    // the move is tried.
    asset->form<DorvAssetProperties>()->fileWidget()->setFile(f.path("missing.csv"));
    asset->form<DorvAssetProperties>()->fileWidget()->setMoveFile(MoveAssetFile::move);
    QTest::mouseClick(asset->submitButton(), Qt::LeftButton);
    QCOMPARE(f.messages.size(), std::size_t(1));
    QCOMPARE(f.messages.front().type, MessageType::error);
    QVERIFY2(f.texts().front().contains("missing.csv"), qPrintable(f.texts().front()));
  }

  void setAndAddScripts() {
    Fixture f;
    f.project.write("scripts/a.py", "");
    f.project.write("scripts/b.py", "");
    f.select({"site"});
    auto* dialog = f.open<DorvScripts>("set_scripts");
    QVERIFY(dialog);
    // The scripts dialog leaves the main window usable, unlike the one for Make Asset, which is
    // modal.
    QVERIFY(!dialog->isModal());
    auto* scripts = dialog->form<DorvScripts>()->scriptsWidget();
    // The row has to exist before a file can be set on it; the list of site starts empty, so the
    // new row has index 0.
    scripts->addScript();
    scripts->setRowFile(0, f.path("scripts/a.py"));
    // With the root type the stored text does not depend on where the Container lies, so it can be
    // compared exactly.
    scripts->rows()[0].path_type->setCurrentType(PathType::root);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    Json stored = read_json(f.path("site/_scripts.json"));
    QCOMPARE(stored.size(), std::size_t(1));
    QCOMPARE(stored[0]["script"], Json("root:/scripts/a.py"));

    dialog = f.open<DorvScripts>("add_scripts");
    QVERIFY(dialog);
    // The earlier widget belonged to the first dialog, so the form is fetched again. The list
    // starts empty here too, without the script stored before.
    scripts = dialog->form<DorvScripts>()->scriptsWidget();
    scripts->addScript();
    scripts->setRowFile(0, f.path("scripts/b.py"));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    stored = read_json(f.path("site/_scripts.json"));
    // Add Scripts keeps a.py and appends b.py, which makes two.
    QCOMPARE(stored.size(), std::size_t(2));
    QVERIFY2(f.messages.empty(), qPrintable(f.texts().join("; ")));
  }
};

// Supplies main() with the application object that widgets need; the generated .moc file is
// included after it because the test class is declared here.
QTEST_MAIN(FileTreeTest)
#include "file_tree_test.moc"
