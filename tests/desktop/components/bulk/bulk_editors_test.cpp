// The bulk editor forms and their dialogs: what each reads in Edit and Set
// mode, the Remove list fed by the scripts Edit list, and the titles.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTextEdit>
#include <memory>

#include "core/json.hpp"
#include "desktop/components/bulk/asset_file_bulk_editor.hpp"
#include "desktop/components/bulk/bulk_editor_dialogs.hpp"
#include "desktop/components/bulk/metadata_bulk_editor.hpp"
#include "desktop/components/bulk/properties_bulk_editor.hpp"
#include "desktop/components/bulk/scripts_bulk_editor.hpp"
#include "desktop/components/bulk/tags_bulk_editor.hpp"
#include "desktop/components/metadata/metadata_widget.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/components/selectors/script_files_widget.hpp"
#include "desktop/components/selectors/scripts_widget.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::core::Json;

namespace {

// Data rows can hold text but not a dialog, so they name the kind and this builds it. A kind not
// listed, "file" among them, gives the asset file dialog.
std::unique_ptr<FormDialog> makeDialog(const QString& kind) {
  if (kind == "container") return properties_bulk_dialog(dorv::controller::Resource::container);
  if (kind == "asset") return properties_bulk_dialog(dorv::controller::Resource::asset);
  // No resource kind stands for a mixed selection.
  if (kind == "mixed") return properties_bulk_dialog(std::nullopt);
  if (kind == "tags") return tags_bulk_dialog();
  if (kind == "metadata") return metadata_bulk_dialog();
  if (kind == "scripts") return scripts_bulk_dialog(nullptr, QString("/p"));
  return asset_file_bulk_dialog(nullptr, QString("/p"));
}

}  // namespace

// Here the forms are tested alone, without a project or the actions. The tests set fields or call
// setValue, then compare value(), the JSON a form hands on, with its properties under set, add and
// remove and the mode beside them.
class BulkEditorsTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // The forms read preferences, so each test starts from the defaults.
  void init() { QSettings().clear(); }

  // Qt Test pairs this with dialogs() by name and runs that once per row. The column names and
  // types must match the fetches there.
  void dialogs_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::newRow("container") << "container"
                               << "Container Properties | Bulk Editor" << QSize(600, 400);
    QTest::newRow("asset") << "asset"
                           << "Asset Properties | Bulk Editor" << QSize(600, 400);
    QTest::newRow("mixed") << "mixed"
                           << "Properties | Bulk Editor" << QSize(600, 400);
    QTest::newRow("tags") << "tags"
                          << "Tags | Bulk Editor" << QSize(600, 200);
    QTest::newRow("metadata") << "metadata"
                              << "Metadata | Bulk Editor" << QSize(600, 600);
    QTest::newRow("scripts") << "scripts"
                             << "Scripts | Bulk Editor" << QSize(600, 600);
    QTest::newRow("file") << "file"
                          << "Asset File | Bulk Editor" << QSize(600, 200);
  }
  void dialogs() {
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    auto dialog = makeDialog(kind);
    QCOMPARE(dialog->windowTitle(), title);
    // The position is compared too: the dialogs open at 200, 20 whatever their size.
    QCOMPARE(dialog->geometry(), QRect(QPoint(200, 20), size));
  }

  // An empty field gives null, meaning leave the property alone. Name and type are trimmed first,
  // so a single space is null and " raw " is "raw"; a description of blanks is kept as typed.
  void properties_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << R"({"name": null, "type": null, "description": null})";
    QTest::newRow("only type") << " "
                               << " raw "
                               << ""
                               << R"({"name": null, "type": "raw", "description": null})";
    QTest::newRow("blank description kept") << "n"
                                            << ""
                                            << "  "
                                            << R"({"name": "n", "type": null, "description": "  "})";
  }
  void properties() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, description);
    QFETCH(QString, expected);
    PropertiesBulkEditor form;
    form.nameField()->setText(name);
    form.typeField()->setText(type);
    form.descriptionBox()->setPlainText(description);
    // Only the properties are compared, because the value also carries the rename setting, which
    // has its own test.
    QCOMPARE(form.value()["properties"], Json::parse(expected.toStdString()));
  }

  void propertiesRenameFollowsPreferences() {
    // The preferences are stored before each form is built, and a second form is made after the
    // change, since the first is not expected to follow it.
    QSettings().setValue("project/folder_name_field", "type");
    PropertiesBulkEditor ticked;
    // With no rename preference stored, the box starts ticked.
    QVERIFY(ticked.renameBox()->isChecked());
    // When ticked, the value is the name of the property that names the folder; when unticked it
    // is false, so one entry answers both questions.
    QCOMPARE(ticked.value()["rename_folder"], Json("type"));
    QSettings().setValue("project/rename_folder", false);
    PropertiesBulkEditor unticked;
    QVERIFY(!unticked.renameBox()->isChecked());
    QCOMPARE(unticked.value()["rename_folder"], Json(false));
  }

  void tags() {
    TagsBulkEditor form;
    // A new form starts in Edit mode.
    QCOMPARE(form.editMode(), EditModes::edit);
    form.addField()->setText("a,, b ");
    form.removeField()->setText("c");
    // Blank parts between commas are dropped and the rest trimmed, so "a,, b " gives a and b. The
    // field of the other mode is null, which differs from an empty list.
    QCOMPARE(form.value(), Json::parse(R"({"properties": {"set": null, "add": ["a", "b"], "remove": ["c"]},
                                          "edit_mode": "edit"})"));
    // Set with an empty field removes every tag; what Edit held stays typed.
    form.modeSlider()->setValue(1);
    QCOMPARE(form.value(), Json::parse(R"({"properties": {"set": [], "add": null, "remove": null},
                                          "edit_mode": "set"})"));
    // Slider position 0 is Edit and 1 is Set.
    form.modeSlider()->setValue(0);
    QCOMPARE(form.value()["properties"]["add"], Json::parse(R"(["a", "b"])"));
    // setValue takes a list or ready text: a list is trimmed, rid of empty items and joined with
    // commas, while text goes into the field as it is.
    form.setValue(Json::parse(R"({"set": [" x", "", "y"], "remove": "p, q"})"));
    QCOMPARE(form.setField()->text(), QString("x, y"));
    QCOMPARE(form.removeField()->text(), QString("p, q"));
  }

  void metadata() {
    MetadataBulkEditor form;
    // Add entries fill the metadata editor, and the Remove names arrive as a list but are edited
    // as comma-separated text.
    form.setValue(Json::parse(R"({"add": {"mass": 5, "note": "n"}, "remove": ["x", "y"]})"));
    QCOMPARE(form.editEditor()->value(), Json::parse(R"({"mass": 5, "note": "n"})"));
    form.removeField()->setText("x, y,,z");
    QCOMPARE(form.value(), Json::parse(R"({"properties": {"set": null, "add": {"mass": 5, "note": "n"},
                                          "remove": ["x", "y", "z"]}, "edit_mode": "edit"})"));
    form.setEditMode(EditModes::set);
    // An untouched Set editor gives an empty object, not null, so submitting it asks for all
    // metadata to be replaced by nothing.
    QCOMPARE(form.value()["properties"], Json::parse(R"({"set": {}, "add": null, "remove": null})"));
    // A common entry that is null never reaches the user as a failure.
    form.setValue(Json::parse(R"({"set": {"k": null}})"));
  }

  void scriptsRemovedFromEditGoToRemove() {
    ScriptsBulkEditor form(nullptr, QString("/p"));
    form.setValue(Json::parse(R"({"add": [{"script": "/p/a.py"}, {"script": "/p/b.py", "priority": 2}]})"));
    QCOMPARE(form.editList()->rows().size(), std::size_t(2));
    QCOMPARE(form.removeList()->rows().size(), std::size_t(0));  // filling is no removal
    // The click removes the row from Edit and puts its file into Remove, so one value tells the
    // action both what to keep and what to take out.
    QTest::mouseClick(form.editList()->rows()[0].remove, Qt::LeftButton);
    const Json value = form.value();
    QCOMPARE(value["properties"]["add"].size(), std::size_t(1));
    // Rows move up after a removal: b.py was at index 1 and is now first.
    QCOMPARE(value["properties"]["add"][0]["script"], Json("/p/b.py"));
    QCOMPARE(value["properties"]["remove"], Json::parse(R"(["/p/a.py"])"));
    // A row without a file gives an empty Remove row.
    form.editList()->addScript();
    // The new row is the last one, behind b.py.
    QTest::mouseClick(form.editList()->rows().back().remove, Qt::LeftButton);
    // Removals are added in the order they were made.
    QCOMPARE(form.value()["properties"]["remove"], Json::parse(R"(["/p/a.py", ""])"));
    form.setEditMode(EditModes::set);
    // Switching to Set makes both Edit lists null in the value, even though the Remove list was
    // filled a moment ago.
    QCOMPARE(form.value()["properties"], Json::parse(R"({"set": [], "add": null, "remove": null})"));
  }

  void assetFileOffersNoMove() {
    AssetFileBulkEditor form(nullptr, QString("/p"));
    QVERIFY(!form.fileWidget()->offersMove());
    // The form has no sensible value without a file, so reading it throws and gives no empty path.
    QVERIFY_THROWS_EXCEPTION(std::exception, form.value());  // no file chosen yet
    form.setValue(Json("/p/data/x.csv"));
    const Json value = form.value();
    // The flag is the text "false", not a JSON boolean, so a reader must compare it as text.
    QCOMPARE(value["move_file"], Json("false"));
    QCOMPARE(value["file"], Json("/p/data/x.csv"));
    // Only its presence is checked, as the path type itself is not fixed by this test.
    QVERIFY(value.contains("path_type"));
  }
};

// As these are widgets, the tests need the application object that this main creates.
QTEST_MAIN(BulkEditorsTest)
#include "bulk_editors_test.moc"
