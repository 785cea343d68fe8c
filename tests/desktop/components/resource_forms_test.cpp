// The resource forms: what they read from their controls and what a stored
// resource fills them with; the rename and move choices from the preferences.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextEdit>
#include <memory>

#include "controller/enums.hpp"
#include "core/errors.hpp"
#include "desktop/components/bulk/properties_bulk_editor.hpp"
#include "desktop/components/metadata/metadata_type_combo_box.hpp"
#include "desktop/components/metadata/metadata_widget.hpp"
#include "desktop/components/metadata/path_type_combo_box.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/components/resource_forms/dorv_notes.hpp"
#include "desktop/components/resource_forms/dorv_scripts.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/lib/css_class.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::core::Json;

// Lets Json travel through QVariant, which addColumn and QFETCH use for the data tables. It has to
// stand at global scope and before the first such use.
Q_DECLARE_METATYPE(Json)

namespace {

// Keeps the tables short. Malformed text throws, so a typing error in a test's data ends that test
// instead of passing as null.
Json parse(const char* text) { return Json::parse(text); }

// Adds a metadata row of the type and types `text` into its value control.
void addMetadataRow(MetadataWidget* metadata, const QString& name, dorv::controller::MetadataType type,
                    const QString& text) {
  // The new row comes last, hence the index size - 1. The value control is fetched only after the
  // type is set, because which control a row has depends on its type. Controls that are neither a
  // line nor a text box are left untouched.
  metadata->addRow();
  const int row = static_cast<int>(metadata->rows().size()) - 1;
  metadata->rows()[row].name->setText(name);
  metadata->setRowType(row, type);
  QWidget* control = metadata->rows()[row].value;
  if (auto* line = qobject_cast<QLineEdit*>(control)) line->setText(text);
  if (auto* box = qobject_cast<QPlainTextEdit*>(control)) box->setPlainText(text);
}

}  // namespace

// Most tests fill a form with setValue() or through its controls and compare what value() gives
// back. The forms read preferences when they are made, so a test stores its settings before it
// constructs one.
class ResourceFormsTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // Runs before each test and each data row; without it a stored rename or move preference would
  // change the "not set" cases that follow.
  void init() { QSettings().clear(); }

  // Blank text as a whole means no tags, but an empty piece between two commas is kept: "a,,b"
  // gives three tags, the middle one empty.
  void tagsReadAtCommas_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("blanks around commas") << " a , b ,c " << QStringList{"a", "b", "c"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("blank") << "   " << QStringList{};
    QTest::newRow("empty piece stays") << "a,,b" << QStringList{"a", "", "b"};
    QTest::newRow("one tag") << "raw data" << QStringList{"raw data"};
  }
  void tagsReadAtCommas() {
    QFETCH(QString, typed);
    QFETCH(QStringList, tags);
    DorvContainerProperties form;
    form.tagsField()->setText(typed);
    // Starts as an empty array, not null, so the rows without tags demand [] from the form.
    Json expected = Json::array();
    for (const QString& tag : tags) expected.push_back(tag.toStdString());
    QCOMPARE(form.value()["properties"]["tags"], expected);
  }

  // A list is joined with a comma and a blank, while tags stored as plain text are shown
  // unchanged: "x,y" gains no blank. An empty list and null both leave the field empty.
  void tagsWrittenAsListOrText_data() {
    QTest::addColumn<Json>("tags");
    QTest::addColumn<QString>("shown");
    QTest::newRow("list") << parse(R"(["a", "b"])") << "a, b";
    QTest::newRow("text") << Json("x,y") << "x,y";
    QTest::newRow("empty list") << Json::array() << "";
    QTest::newRow("null") << Json() << "";
  }
  void tagsWrittenAsListOrText() {
    QFETCH(Json, tags);
    QFETCH(QString, shown);
    DorvContainerProperties form;
    form.setValue(Json{{"tags", tags}});
    QCOMPARE(form.tagsField()->text(), shown);
  }

  // The rename choice: false when unticked, else the folder-name preference.
  void renameChoiceReadings_data() {
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<Json>("choice");
    QTest::newRow("not set") << true << QVariant() << Json("name");
    QTest::newRow("type") << true << QVariant("type") << Json("type");
    QTest::newRow("name") << true << QVariant("name") << Json("name");
    // The preference may also be stored as a number, and 1 reads as "type". Text that is no known
    // choice falls back to "name".
    QTest::newRow("member number") << true << QVariant(1) << Json("type");
    QTest::newRow("unknown text") << true << QVariant("folder") << Json("name");
    QTest::newRow("unticked, type") << false << QVariant("type") << Json(false);
    QTest::newRow("unticked, not set") << false << QVariant() << Json(false);
  }
  // Container and Asset forms must agree, so both are checked against the same row.
  void renameChoiceReadings() {
    QFETCH(bool, ticked);
    QFETCH(QVariant, stored);
    QFETCH(Json, choice);
    // An invalid QVariant stands for a key that was never stored, which is not the same as storing
    // an empty value.
    if (stored.isValid()) QSettings().setValue("project/folder_name_field", stored);
    DorvContainerProperties container;
    DorvAssetProperties asset;
    container.renameBox()->setChecked(ticked);
    asset.renameBox()->setChecked(ticked);
    QCOMPARE(container.value()["rename_folder"], choice);
    QCOMPARE(asset.value()["rename_folder"], choice);
  }

  // Each check makes a new form, since the box takes its state from the preference at
  // construction. With nothing stored it starts ticked.
  void renameBoxStartsFromPreference() {
    QVERIFY(DorvContainerProperties().renameBox()->isChecked());
    QSettings().setValue("project/rename_folder", false);
    QVERIFY(!DorvContainerProperties().renameBox()->isChecked());
    QVERIFY(!DorvAssetProperties().renameBox()->isChecked());
    QSettings().setValue("project/rename_folder", true);
    QVERIFY(DorvAssetProperties().renameBox()->isChecked());
  }

  // Goes from a stored resource to the form and back. The name field shows the blanks as stored
  // and value() trims them, while the description keeps its blanks and line break. Keys the form
  // has no control for, here _id and file, are not given back.
  void containerValueReadBack() {
    DorvContainerProperties form;
    form.setValue(parse(R"({
      "_id": "/p/a", "name": "  Sample 1 ", "type": "sample", "description": " two\nlines ",
      "tags": ["raw", "2024"], "metadata": {"site": "north", "depth": 2.5, "count": 3, "wet": true,
      "layers": {"a": [1, 2]}}, "file": "ignored.csv"})"));
    QCOMPARE(form.nameField()->text(), QString("  Sample 1 "));
    QCOMPARE(form.tagsField()->text(), QString("raw, 2024"));
    const Json value = form.value();
    // Json compares 3 and 3.0 as equal, so this holds whichever number type the metadata row
    // returns for count.
    QCOMPARE(value, parse(R"({
      "properties": {"name": "Sample 1", "type": "sample", "description": " two\nlines ",
        "tags": ["raw", "2024"], "metadata": {"site": "north", "depth": 2.5, "count": 3.0, "wet": true,
        "layers": {"a": [1, 2]}}},
      "rename_folder": "name"})"));
    // Key order is what the save operations and the files keep.
    std::vector<std::string> keys;
    // The expected order is not alphabetical, so it also relies on Json keeping keys in the order
    // they were inserted.
    for (const auto& item : value["properties"].items()) keys.push_back(item.key());
    QCOMPARE(keys, (std::vector<std::string>{"name", "type", "description", "tags", "metadata"}));
  }

  // Tab in a Description box moves on to the next field and types nothing.
  void tabLeavesTheDescription_data() {
    QTest::addColumn<QString>("form");
    QTest::newRow("Container properties") << "container";
    QTest::newRow("Asset properties") << "asset";
    QTest::newRow("bulk properties") << "bulk";
  }
  // A QTextEdit by default takes Tab as a character to type, so each form has to turn that off for
  // its own box; hence one row for each form.
  void tabLeavesTheDescription() {
    QFETCH(QString, form);
    // Owns whichever form the row asks for. `description` is a child of that form and must not be
    // deleted on its own.
    std::unique_ptr<QWidget> widget;
    QTextEdit* description = nullptr;
    if (form == "container") {
      auto* container = new DorvContainerProperties;
      description = container->descriptionBox();
      widget.reset(container);
    } else if (form == "asset") {
      auto* asset = new DorvAssetProperties;
      description = asset->descriptionBox();
      widget.reset(asset);
    } else {
      auto* bulk = new PropertiesBulkEditor;
      description = bulk->descriptionBox();
      widget.reset(bulk);
    }
    widget->show();
    QApplication::setActiveWindow(widget.get());
    // A widget gets the keyboard focus only in an active window; without this wait, setFocus()
    // might not take effect and the focus check would prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(widget.get()));
    description->setFocus();
    QTest::keyClicks(description, "two words");
    QTest::keyClick(description, Qt::Key_Tab);
    // Checked along with the focus: the text must hold no tab character, and the focus must have
    // gone elsewhere.
    QCOMPARE(description->toPlainText(), QString("two words"));
    QVERIFY(QApplication::focusWidget() != description);
  }

  // A key that is absent means "no change", so setValue() can fill a form in parts. A key present
  // with null is different: it empties the field, as the tests for tags and the file show.
  void missingKeysLeaveControlsAsTheyAre() {
    DorvContainerProperties form;
    form.setValue(parse(R"({"name": "a", "type": "t", "tags": ["x"], "metadata": {"k": "v"}})"));
    form.setValue(parse(R"({"description": "d"})"));
    const Json properties = form.value()["properties"];
    QCOMPARE(properties["name"], Json("a"));
    QCOMPARE(properties["type"], Json("t"));
    QCOMPARE(properties["description"], Json("d"));
    QCOMPARE(properties["tags"], parse(R"(["x"])"));
    QCOMPARE(properties["metadata"], parse(R"({"k": "v"})"));
  }

  // Stored resources may hold null entries (an empty field saves as null).
  void nullMetadataEntryFillsTheForm() {
    DorvContainerProperties form;
    form.setValue(parse(R"({"metadata": {"empty": null, "n": 1}})"));
    // The null entry still gets a row of its own; dropping it would lose the key at the next save.
    // It also reads back as null, not as empty text.
    QCOMPARE(form.metadataWidget()->rows().size(), std::size_t(2));
    QCOMPARE(form.value()["properties"]["metadata"], parse(R"({"empty": null, "n": 1.0})"));
  }

  // setValue() throws for metadata that is an array instead of quietly showing no rows, which a
  // later save could take for empty metadata.
  void metadataThatIsNoObjectFailsToFill() {
    DorvContainerProperties form;
    QVERIFY_THROWS_EXCEPTION(dorv::core::TypeError, form.setValue(parse(R"({"metadata": [1, 2]})")));
  }

  // The metadata editor's refusal passes through, naming the entry.
  void badMetadataValueNamesTheEntry_data() {
    // The enum travels as an int, since only Json is declared as a metatype here, and is cast back
    // where the row is added.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("number") << int(dorv::controller::MetadataType::number) << "twelve";
    // The object text breaks off after the colon, so it is not valid JSON.
    QTest::newRow("object") << int(dorv::controller::MetadataType::object) << "{\"a\": ";
  }
  // value() has to refuse the input in two ways: with a ValueError whose message holds the entry's
  // name, and with a mark on the control that holds the bad text.
  void badMetadataValueNamesTheEntry() {
    QFETCH(int, type);
    QFETCH(QString, text);
    DorvAssetProperties form;
    addMetadataRow(form.metadataWidget(), "depth", dorv::controller::MetadataType(type), text);
    // Caught by hand because the message is inspected, not just the type. Any other exception is
    // not caught here and fails the test.
    try {
      (void)form.value();
      QFAIL("value() accepted a bad metadata value");
    } catch (const dorv::core::ValueError& error) {
      QVERIFY2(QString(error.what()).contains("depth"), error.what());
    }
    // Row 0 is the one added above, the only row in the form.
    QVERIFY(hasCssClass(form.metadataWidget()->rows()[0].value, "invalid-input"));
  }

  // An Asset's value is the Container's shape plus move_file and path_type at the top level, and
  // the file as the last of the properties. Unknown keys such as creator are dropped.
  void assetValueAddsTheFileSection() {
    DorvAssetProperties form;
    form.setValue(parse(R"({"name": "a", "file": "/data/a.csv", "creator": "x"})"));
    const Json value = form.value();
    std::vector<std::string> keys;
    for (const auto& item : value.items()) keys.push_back(item.key());
    QCOMPARE(keys, (std::vector<std::string>{"properties", "rename_folder", "move_file", "path_type"}));
    QCOMPARE(value["properties"]["file"], Json("/data/a.csv"));
    QCOMPARE(value["properties"].back(), Json("/data/a.csv"));
    QVERIFY(!value["properties"].contains("creator"));
    // The string "false", unlike rename_folder, which gives the boolean false when unticked.
    QCOMPARE(value["move_file"], Json("false"));
    QCOMPARE(value["path_type"], Json("absolute"));  // the form the file was given in
  }

  // An empty file field reads as null, not as "". Setting a path and then null shows that an
  // explicit null clears the field, where a missing key would leave the path in place.
  void assetWithoutFileGivesNull() {
    DorvAssetProperties form;
    QCOMPARE(form.value()["properties"]["file"], Json());
    form.setValue(parse(R"({"file": "/data/a.csv"})"));
    form.setValue(parse(R"({"file": null})"));
    QCOMPARE(form.value()["properties"]["file"], Json());
  }

  // The move choice starts from the preference; without the choice the file stays.
  void assetMoveChoice_data() {
    QTest::addColumn<bool>("offer");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<Json>("move");
    QTest::newRow("not set") << true << QVariant() << Json("false");
    QTest::newRow("move") << true << QVariant("move") << Json("move");
    QTest::newRow("copy") << true << QVariant("copy") << Json("copy");
    // The stored preference must not act behind the user's back: a form that does not offer the
    // choice gives "false" even with "move" stored.
    QTest::newRow("not offered, move stored") << false << QVariant("move") << Json("false");
  }
  void assetMoveChoice() {
    QFETCH(bool, offer);
    QFETCH(QVariant, stored);
    QFETCH(Json, move);
    if (stored.isValid()) QSettings().setValue("project/move_assets", stored);
    // Made after the preference is stored, since the choice starts from it.
    DorvAssetProperties form(offer);
    QCOMPARE(form.value()["move_file"], move);
  }

  // Ties the order of the box's entries to the values saved: index 0 is root, 1 relative and 2
  // absolute. Reordering the entries would otherwise change what a choice means.
  void assetPathTypeFromItsBox() {
    DorvAssetProperties form;
    const char* expected[] = {"root", "relative", "absolute"};
    for (int index = 0; index < 3; ++index) {
      form.fileWidget()->pathTypeBox()->setCurrentIndex(index);
      QCOMPARE(form.value()["path_type"], Json(expected[index]));
    }
  }

  // Cleared fields read as empty text and an empty list, not null, so the result has the same
  // types as that of a filled form.
  void clearEmptiesTheTextFields() {
    DorvContainerProperties form;
    form.setValue(parse(R"({"name": "a", "type": "t", "description": "d", "tags": ["x"]})"));
    form.clear();
    const Json properties = form.value()["properties"];
    QCOMPARE(properties["name"], Json(""));
    QCOMPARE(properties["description"], Json(""));
    QCOMPARE(properties["tags"], Json::array());
  }

  // The list completes what an entry leaves out: b.py has neither priority nor autorun and comes
  // back with 0 and true. The path type is not given for either script and is read from the path,
  // which is absolute for both.
  void scriptsFormForwardsItsList() {
    DorvScripts form;
    QCOMPARE(form.value(), Json::array());
    form.setValue(parse(R"([{"script": "/p/clean.py", "priority": 2, "autorun": false}, {"script": "/p/b.py"}])"));
    QCOMPARE(form.value(), parse(R"([
      {"script": "/p/clean.py", "path_type": "absolute", "priority": 2, "autorun": false},
      {"script": "/p/b.py", "path_type": "absolute", "priority": 0, "autorun": true}])"));
  }

  // The notes list: every file of the folder by name, hidden ones too;
  // Rename and Delete only with a note chosen, New only with a folder.
  void notesListsTheFolder() {
    DorvNotes notes;
    // No folder is set yet, so there is no place to make a note in.
    QVERIFY(!notes.newButton()->isEnabled());
    testing::TempFolder folder;
    folder.write("_notes/b.md", "");
    folder.write("_notes/A.txt", "");
    folder.write("_notes/.draft", "");
    // Neither the subfolder nor the note in it may show up: only files directly in the folder are
    // listed.
    folder.write("_notes/sub/c.md", "");
    notes.setFolder(folder.file("_notes"));
    QStringList names;
    for (int i = 0; i < notes.list()->count(); ++i) names << notes.list()->item(i)->text();
    QCOMPARE(names, (QStringList{".draft", "A.txt", "b.md"}));
    QVERIFY(notes.newButton()->isEnabled());
    QVERIFY(!notes.renameButton()->isEnabled() && !notes.deleteButton()->isEnabled());
    // Row 2 is b.md, after .draft and A.txt. selectedNote() gives the full path, not just the name
    // shown.
    notes.list()->setCurrentRow(2);
    QCOMPARE(notes.selectedNote(), folder.file("_notes/b.md"));
    QVERIFY(notes.renameButton()->isEnabled() && notes.deleteButton()->isEnabled());
    // A folder that is not there yet lists nothing; its first note makes it.
    notes.setFolder(folder.file("other/_notes"));
    // The entries of the former folder must be gone too; the list is replaced, not added to.
    QCOMPARE(notes.list()->count(), 0);
    QVERIFY(notes.newButton()->isEnabled());
  }
};

// Supplies main() with a QApplication for the widgets. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(ResourceFormsTest)
#include "resource_forms_test.moc"
