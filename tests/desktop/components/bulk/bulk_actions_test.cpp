// The bulk actions driven through their real dialogs on a small project,
// checking the files on disk afterwards.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include "core/json.hpp"
#include "desktop/components/bulk/asset_file_bulk_editor.hpp"
#include "desktop/components/bulk/bulk_actions.hpp"
#include "desktop/components/bulk/metadata_bulk_editor.hpp"
#include "desktop/components/bulk/properties_bulk_editor.hpp"
#include "desktop/components/bulk/scripts_bulk_editor.hpp"
#include "desktop/components/bulk/tags_bulk_editor.hpp"
#include "desktop/components/metadata/metadata_widget.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/components/selectors/scripts_widget.hpp"
#include "desktop/lib/bulk_edits.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::Resource;
using dorv::core::Json;

namespace {

// root > c1 (Asset a1), c2 (Asset a2), c3; data/d.csv outside every Asset.
void write_project(const testing::TempFolder& folder) {
  // The values are picked so that the selections overlap only in part. Containers c1 and c2 agree
  // on mass, differ on t and share just the 2 of their lists. Container c3 has no tags, metadata
  // or scripts, so an edit has to create the key there.
  folder.write("_container.json", R"({"name": "root"})");
  folder.write("c1/_container.json",
               R"({"name": "c1", "tags": ["y", "z"], "metadata": {"mass": 5, "t": 1, "list": [1, 2]}})");
  folder.write("c1/_scripts.json", R"([{"script": "../s/a.py", "priority": 1, "autorun": true}])");
  folder.write("c1/a1/_asset.json", R"({"name": "a1", "tags": ["y", "z", "y"], "file": "root:/data/d.csv"})");
  folder.write("c2/_container.json", R"({"name": "c2", "metadata": {"mass": 5, "t": 2, "list": [2, 3]}})");
  folder.write("c2/a2/_asset.json", R"({"name": "a2", "file": "../../data/d.csv"})");
  folder.write("c3/_container.json", R"({"name": "c3"})");
  folder.write("data/d.csv", "x\n1\n");
  folder.write("s/a.py", "print(1)\n");
  folder.write("s/b.py", "print(2)\n");
}

// A file that cannot be opened gives a default Json, so a missing file shows up as a failed
// comparison in the test.
Json read_json(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Json();
  return Json::parse(file.readAll().toStdString());
}

// The project view as the actions see it: a fixed selection.
struct Fixture {
  // Declaration order matters. The actions come last, so they are destroyed first, while the owner
  // widget, the folder and the message list that their callbacks use still exist.
  testing::TempFolder folder;
  QWidget owner;
  // Kind and absolute path of each selected resource, in the order the test selected them.
  std::vector<std::pair<Resource, QString>> selection;
  int reloads = 0;
  std::vector<Message> messages;
  BulkActions actions{&owner, view()};

  // The project is on disk before a test can open a dialog. The message handler and the callbacks
  // of view() capture this, so a Fixture has to stay where it was built and must not be copied or
  // moved.
  Fixture() {
    write_project(folder);
    QObject::connect(&actions, &BulkActions::message, [this](const Message& message) { messages.push_back(message); });
  }

  // Stands in for the real project view. The callbacks read the members when they are called, not
  // when they are made, so a test may fill the selection after the actions exist.
  BulkActions::View view() {
    BulkActions::View v;
    // Both kinds together give standard_resource, one kind gives that kind, and an empty selection
    // gives no value. With c1 and c1/a1 selected both flags end up true; the conditional picks
    // which flag the loop sets.
    v.selected_class = [this]() -> std::optional<Resource> {
      bool containers = false;
      bool assets = false;
      for (const auto& [kind, id] : selection) (kind == Resource::container ? containers : assets) = true;
      if (containers && assets) return Resource::standard_resource;
      if (containers) return Resource::container;
      if (assets) return Resource::asset;
      return std::nullopt;
    };
    // No kind and standard_resource both mean the whole selection; otherwise only the ids of that
    // kind are returned. With c1 and c1/a1 selected, asking for assets gives just c1/a1.
    v.get_selected = [this](std::optional<Resource> kind) {
      std::vector<QString> ids;
      for (const auto& [k, id] : selection) {
        if (!kind || kind == Resource::standard_resource || k == *kind) ids.push_back(id);
      }
      return ids;
    };
    v.root = [this] { return folder.path(); };
    // Nothing is reloaded here; the count lets a test check that one submit refreshes the tree
    // once, however many resources it changed.
    v.reinitialize_tree = [this] { ++reloads; };
    return v;
  }

  // Adds to the selection and never clears it. The kind is taken as given and not checked against
  // the files in the folder.
  void select(Resource kind, const QString& relative) { selection.emplace_back(kind, folder.file(relative)); }
  // Reads from disk on every call, so a value fetched after a submit is what the action wrote.
  Json file(const QString& relative) const { return read_json(folder.file(relative)); }
  QStringList texts() const {
    QStringList out;
    for (const Message& message : messages) out << message.message;
    return out;
  }
};

}  // namespace

class BulkActionsTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // Qt Test runs this before each test function, so a setting made in one, such as
  // project/rename_folder, does not leak into the next.
  void init() { QSettings().clear(); }

  // Edit mode appends what is added (even when present) and then takes out
  // every occurrence of what is removed; an Asset's file stays put.
  void tagsEditAddsAndRemoves() {
    Fixture f;
    f.select(Resource::container, "c1");
    f.select(Resource::asset, "c1/a1");
    // QPointer turns null if the dialog is deleted, so the check below covers both a dialog that
    // was not made and one that is already gone.
    QPointer<FormDialog> dialog = f.actions.bulk_edit_tags();
    QVERIFY(dialog);
    QVERIFY(!dialog->isModal());
    // The added z is already on both resources and x is on neither. Container c1 goes from y, z to
    // z, x: z is held once, x comes at the end and y is gone.
    dialog->form<TagsBulkEditor>()->addField()->setText("x, z");
    dialog->form<TagsBulkEditor>()->removeField()->setText("y");
    dialog->submitButton()->click();
    QCOMPARE(f.file("c1/_container.json")["tags"], Json::parse(R"(["z", "x"])"));
    const Json asset = f.file("c1/a1/_asset.json");
    // The Asset starts with y, z, y, so this also shows that both copies of y are taken out.
    QCOMPARE(asset["tags"], Json::parse(R"(["z", "x"])"));
    QCOMPARE(asset["file"], Json("root:/data/d.csv"));
    QVERIFY(QFile::exists(f.folder.file("data/d.csv")));
    // Two resources changed, yet the tree was rebuilt once, after the whole batch.
    QCOMPARE(f.reloads, 1);
    QVERIFY2(f.messages.empty(), qPrintable(f.texts().join("\n")));
  }

  void tagsSetReplaces() {
    Fixture f;
    f.select(Resource::container, "c1");
    f.select(Resource::container, "c3");
    auto* dialog = f.actions.bulk_edit_tags();
    // The field used next belongs to the set mode, so the mode is switched before submitting.
    // Container c1 then loses y and z, and c3, which had no tags at all, gains the list.
    dialog->form<TagsBulkEditor>()->setEditMode(EditModes::set);
    dialog->form<TagsBulkEditor>()->setField()->setText("only");
    dialog->submitButton()->click();
    QCOMPARE(f.file("c1/_container.json")["tags"], Json::parse(R"(["only"])"));
    QCOMPARE(f.file("c3/_container.json")["tags"], Json::parse(R"(["only"])"));
  }

  void metadataOpensWithCommonEntries() {
    Fixture f;
    f.select(Resource::container, "c1");
    f.select(Resource::container, "c2");
    auto* dialog = f.actions.bulk_edit_metadata();
    QVERIFY(dialog);
    // Only what both Containers share is offered. The equal mass stays, t is dropped because it is
    // 1 in one and 2 in the other, and the lists [1, 2] and [2, 3] are reduced to their common
    // [2].
    QCOMPARE(dialog->form<MetadataBulkEditor>()->editEditor()->value(), Json::parse(R"({"mass": 5, "list": [2]})"));
    // The key t is not among the common entries shown, so it has to be removed by name, and that
    // works although its value differs per Container.
    dialog->form<MetadataBulkEditor>()->removeField()->setText("t");
    dialog->submitButton()->click();
    // The submitted list replaces each stored one as a whole: c1 loses its 1 and c2 its 3, even
    // though nobody touched the list in the editor.
    QCOMPARE(f.file("c1/_container.json")["metadata"], Json::parse(R"({"mass": 5, "list": [2]})"));
    QCOMPARE(f.file("c2/_container.json")["metadata"], Json::parse(R"({"mass": 5, "list": [2]})"));
    QCOMPARE(f.reloads, 1);
  }

  void metadataDoesNotOpenWhenOneCannotBeRead() {
    Fixture f;
    // Overwrites the good file of the fixture, before the action reads it.
    f.folder.write("c2/_container.json", "{broken");
    f.select(Resource::container, "c1");
    f.select(Resource::container, "c2");
    // Common entries need every selected file to be readable, so one bad file means no dialog at
    // all. The tags editor differs: it opens and skips the bad resource on submit.
    QVERIFY(!f.actions.bulk_edit_metadata());
    QCOMPARE(f.texts(), QStringList{"Could not parse c2."});
    // QCOMPARE leaves the test function when it fails, so the first message surely exists when it
    // is indexed here.
    QVERIFY(f.messages[0].raw.has_value());
  }

  void scriptsWithOneContainerLackingAScriptsFile() {
    Fixture f;
    f.select(Resource::container, "c1");
    f.select(Resource::container, "c2");
    auto* dialog = f.actions.bulk_edit_scripts();
    QVERIFY(dialog);
    ScriptsWidget* edit = dialog->form<ScriptsBulkEditor>()->editList();
    // Container c2 has no _scripts.json, so nothing is common and the list starts empty, although
    // c1 has a script. That is also why the row added next has index 0.
    QCOMPARE(edit->rows().size(), std::size_t(0));
    edit->addScript();
    edit->setRowFile(0, f.folder.file("s/b.py"));
    dialog->submitButton()->click();
    const Json c1 = f.file("c1/_scripts.json");
    const Json c2 = f.file("c2/_scripts.json");
    QCOMPARE(c1.size(), std::size_t(2));  // a.py kept, b.py added
    QCOMPARE(c2.size(), std::size_t(1));
    // Only the end of the path is checked, because the test does not choose how the path is
    // stored.
    QVERIFY(QString::fromStdString(c2[0]["script"].get<std::string>()).endsWith("b.py"));
    QVERIFY2(f.messages.empty(), qPrintable(f.texts().join("\n")));
  }

  // A common script taken out of the Edit list leaves every selected Container.
  void scriptsCommonRemoved() {
    Fixture f;
    // The same a.py is written as root:/s/a.py here and as ../s/a.py in c1. The single common row
    // expected below shows that scripts are matched by the file they lead to, not by their text.
    f.folder.write("c2/_scripts.json", R"([{"script": "root:/s/a.py"}, {"script": "../s/b.py"}])");
    f.select(Resource::container, "c1");
    f.select(Resource::container, "c2");
    auto* dialog = f.actions.bulk_edit_scripts();
    ScriptsWidget* edit = dialog->form<ScriptsBulkEditor>()->editList();
    QCOMPARE(edit->rows().size(), std::size_t(1));
    QTest::mouseClick(edit->rows()[0].remove, Qt::LeftButton);
    dialog->submitButton()->click();
    // Its only script is gone, but the file stays and holds an empty array.
    QCOMPARE(f.file("c1/_scripts.json"), Json::array());
    QCOMPARE(f.file("c2/_scripts.json").size(), std::size_t(1));
    // The script that was not common keeps its place in the file, and its path text is not
    // rewritten.
    QCOMPARE(f.file("c2/_scripts.json")[0]["script"], Json("../s/b.py"));
  }

  void addAssetToThreeContainers() {
    Fixture f;
    for (const char* c : {"c1", "c2", "c3"}) f.select(Resource::container, c);
    auto* dialog = f.actions.bulk_add_asset();
    QVERIFY(dialog);
    // Three Assets are to record one data file, and a move could put it into only one of their
    // folders.
    QVERIFY(!dialog->form<DorvAssetProperties>()->fileWidget()->offersMove());
    dialog->form<DorvAssetProperties>()->nameField()->setText("shared");
    dialog->form<DorvAssetProperties>()->fileWidget()->setValue(f.folder.file("data/d.csv"));
    dialog->submitButton()->click();
    for (const char* c : {"c1", "c2", "c3"}) {
      const Json asset = f.file(QString("%1/shared/_asset.json").arg(c));
      QCOMPARE(asset["name"], Json("shared"));
      const std::string stored = asset["file"].get<std::string>();
      QVERIFY2(QString::fromStdString(stored).endsWith("data/d.csv"), stored.c_str());
      // The Assets refer to the file where it lies; no copy is put beside them.
      QVERIFY(!QFile::exists(f.folder.file(QString("%1/shared/d.csv").arg(c))));
    }
    QVERIFY(QFile::exists(f.folder.file("data/d.csv")));
    QCOMPARE(f.reloads, 1);
    QVERIFY2(f.messages.empty(), qPrintable(f.texts().join("\n")));
  }

  // Without a data file nothing is added, by Enter, by Submit or by a value
  // that reaches the action; with one and no name, each Asset is named after it.
  void addAssetWaitsForADataFile() {
    Fixture f;
    for (const char* c : {"c1", "c2", "c3"}) f.select(Resource::container, c);
    auto* dialog = f.actions.bulk_add_asset();
    QVERIFY(dialog);
    // Focus and key events need a window that is really on screen, so the test waits for it before
    // typing.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(!dialog->submitButton()->isEnabled());
    QLineEdit* name = dialog->form<DorvAssetProperties>()->nameField();
    name->setFocus();
    QTest::keyClicks(name, "shared");
    QTest::keyClick(name, Qt::Key_Return);
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    // Not even the empty Asset folder may appear.
    for (const char* c : {"c1", "c2", "c3"}) QVERIFY(!QFile::exists(f.folder.file(QString("%1/shared").arg(c))));
    QCOMPARE(f.reloads, 0);

    const Reporter report = [&f](const Message& message) { f.messages.push_back(message); };
    // Calls the action directly with the incomplete value, going round the disabled button. The
    // action has its own check: it reports one error and leaves c3 with nothing but its
    // _container.json.
    apply_bulk_add_asset({f.folder.file("c3")}, dialog->form<DorvAssetProperties>()->assetValue(), f.folder.path(),
                         report);
    QCOMPARE(f.messages.size(), std::size_t(1));
    QCOMPARE(f.messages.front().type, MessageType::error);
    QCOMPARE(QDir(f.folder.file("c3")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"_container.json"});

    // With the name empty and d.csv as the file, the name is taken from the file without its
    // suffix, so each Container gets a folder d with an Asset named d.
    name->clear();
    dialog->form<DorvAssetProperties>()->fileWidget()->setFile(f.folder.file("data/d.csv"));
    QVERIFY(dialog->submitButton()->isEnabled());
    QTest::keyClick(name, Qt::Key_Return);
    for (const char* c : {"c1", "c2", "c3"}) QCOMPARE(f.file(QString("%1/d/_asset.json").arg(c))["name"], Json("d"));
    // The direct call above did not go through BulkActions, so this one reload belongs to the
    // submit by Enter.
    QCOMPARE(f.reloads, 1);
  }

  // A Container and an Asset together both get the type; nothing moves or is renamed.
  void propertiesOnMixedSelection() {
    Fixture f;
    f.select(Resource::container, "c2");
    f.select(Resource::asset, "c2/a2");
    auto* dialog = f.actions.bulk_edit_properties();
    // Both kinds are selected, so the title names neither; with Containers only it would start
    // with "Container Properties".
    QCOMPARE(dialog->windowTitle(), QString("Properties | Bulk Editor"));
    dialog->form<PropertiesBulkEditor>()->typeField()->setText("raw");
    QStringList asked;
    // The answer is arranged before the click, because the confirmation appears while the submit
    // is being handled.
    testing::answerMessageBoxes({"Change"}, &asked);
    dialog->submitButton()->click();
    QCOMPARE(asked, QStringList{"Change 2 resources?"});
    const Json container = f.file("c2/_container.json");
    QCOMPARE(container["type"], Json("raw"));
    // The name field was left empty, which means unchanged rather than cleared. The Asset lies
    // inside c2, so its path holds only while that folder keeps its name.
    QCOMPARE(container["name"], Json("c2"));
    const Json asset = f.file("c2/a2/_asset.json");
    QCOMPARE(asset["type"], Json("raw"));
    QCOMPARE(asset["file"], Json("../../data/d.csv"));
    QVERIFY(QFile::exists(f.folder.file("data/d.csv")));
    QVERIFY2(f.messages.empty(), qPrintable(f.texts().join("\n")));
  }

  void propertiesNameRenamesFolders() {
    Fixture f;
    QSettings().setValue("project/rename_folder", true);
    f.select(Resource::container, "c1");
    f.select(Resource::container, "c3");
    auto* dialog = f.actions.bulk_edit_properties();
    QCOMPARE(dialog->windowTitle(), QString("Container Properties | Bulk Editor"));
    dialog->form<PropertiesBulkEditor>()->nameField()->setText("run");
    testing::answerMessageBoxes({"Change"});
    dialog->submitButton()->click();
    QCOMPARE(f.file("run/_container.json")["name"], Json("run"));
    // Both Containers may carry the same name, but two folders side by side may not, so the second
    // gets a number while its stored name stays "run".
    QCOMPARE(f.file("run-1/_container.json")["name"], Json("run"));
  }

  void assetFileOfTwoAssets() {
    Fixture f;
    f.folder.write("data/e.csv", "y\n");
    f.select(Resource::asset, "c1/a1");
    f.select(Resource::asset, "c2/a2");
    auto* dialog = f.actions.bulk_edit_asset_file();
    QCOMPARE(dialog->windowTitle(), QString("Asset File | Bulk Editor"));
    AssetFileWidget* file = dialog->form<AssetFileBulkEditor>()->fileWidget();
    file->setValue(f.folder.file("data/e.csv"));
    // Read before the submit, while the dialog is certain to exist. The exact stored text is known
    // only for the root type; for other types just the end of the path is checked.
    const std::string type = dialog->value()["path_type"].get<std::string>();
    dialog->submitButton()->click();
    for (const char* a : {"c1/a1", "c2/a2"}) {
      const std::string stored = f.file(QString("%1/_asset.json").arg(a))["file"].get<std::string>();
      QVERIFY2(QString::fromStdString(stored).endsWith("data/e.csv"), stored.c_str());
      if (type == "root") QCOMPARE(QString::fromStdString(stored), QString("root:/data/e.csv"));
    }
    QVERIFY(QFile::exists(f.folder.file("data/e.csv")));
    QVERIFY2(f.messages.empty(), qPrintable(f.texts().join("\n")));
  }

  // One resource that cannot be read is skipped with its message; the others change.
  void unreadableResourceIsSkipped() {
    Fixture f;
    f.folder.write("c2/_container.json", "[1, ");
    // The broken Container is selected between two good ones, so the change in c3 proves that the
    // loop goes on after a failure.
    f.select(Resource::container, "c1");
    f.select(Resource::container, "c2");
    f.select(Resource::container, "c3");
    auto* dialog = f.actions.bulk_edit_tags();
    dialog->form<TagsBulkEditor>()->addField()->setText("new");
    dialog->submitButton()->click();
    QCOMPARE(f.texts(), QStringList{"Could not parse c2."});
    QCOMPARE(f.file("c3/_container.json")["tags"], Json::parse(R"(["new"])"));
    QCOMPARE(f.file("c1/_container.json")["tags"], Json::parse(R"(["y", "z", "new"])"));
  }
};

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_MAIN(BulkActionsTest)
#include "bulk_actions_test.moc"
