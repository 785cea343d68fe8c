// The script lists and the Asset file selector: rows and their removal
// events, stored associations read back, the move choice from the
// preferences, and how a chosen file is shown for its path type.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "core/errors.hpp"
#include "desktop/components/metadata/path_type_combo_box.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/components/selectors/script_files_widget.hpp"
#include "desktop/components/selectors/scripts_widget.hpp"
#include "desktop/forms/dynamic_form_layout.hpp"
#include "desktop/lib/open_file_chooser.hpp"
#include "desktop/lib/css_class.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::MoveAssetFile;
using dorv::controller::PathType;
using Json = dorv::core::Json;

namespace {

// Reads the file from removal event `i`, which must be below the spy's count. The two bracketed
// texts let callers check the event's kind and its file in one comparison, and keep a null file
// apart from an empty one. The name is tested first, so `type` is looked up just for events with
// the right name.
QString removedFile(const QSignalSpy& spy, int i) {
  const auto event = spy.at(i).at(0).value<FormEvent>();
  if (event.name != "resource_removed" || event.data.at("type") != "script") return "<wrong event>";
  const Json& file = event.data.at("file");
  return file.is_null() ? QString("<null>") : QString::fromStdString(file.get<std::string>());
}

// Answers the next open-file dialog with `file`, or cancels it when empty.
// The next open-file dialog gives `file` (empty: cancelled).
void answerFileDialog(const QString& file) {
  // The lambda holds its own copy of `file`, since it runs on a later click, after this call has
  // returned.
  set_open_file_chooser([file](QWidget*) {
    set_open_file_chooser({});
    return file;
  });
}

}  // namespace

// The widgets under test are ScriptsWidget, whose rows carry path type, priority and autorun,
// ScriptFilesWidget, whose rows are plain paths, and AssetFileWidget, which holds one file and its
// move choice. The tests drive them with clicks and keys, then compare value() with the JSON
// expected. Removals are watched through formEvent.
class SelectorsTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // Qt Test calls init() before every test function and every data row. Two tests store a move
  // choice in the settings. Left in place, the "copy" from one of them would hide the path type
  // frame at the start of pathTypeShowsOnlyForAFileThatStays, which expects to see it.
  void init() { QSettings().remove("project/move_assets"); }

  void newScriptsWidgetAndAddScript() {
    ScriptsWidget widget;
    QCOMPARE(widget.value(), Json::array());
    // The header takes grid row 0 and is counted, so a list without scripts has one active row.
    QCOMPARE(widget.grid()->activeRowCount(), 1);
    QStringList header;
    for (int column = 0; column < 4; ++column)
      header << qobject_cast<QLabel*>(widget.grid()->itemAtPosition(0, column)->widget())->text();
    QCOMPARE(header, QStringList({"File", "Path Type", "Priority", "Autorun"}));

    QTest::mouseClick(widget.addButton(), Qt::LeftButton);
    // A new row already counts in the value, with a null script and these starting choices.
    QCOMPARE(widget.value(), Json::parse(R"([{"script": null, "path_type": "root", "priority": 0, "autorun": true}])"));
    // Typed text is the file, as typed; one that names no file is refused, saying why.
    QTest::keyClicks(widget.rows()[0].path, "/typed.py");
    QVERIFY_THROWS_EXCEPTION(dorv::core::ValueError, widget.value());
    QVERIFY(hasCssClass(widget.rows()[0].path, "invalid-input"));
  }

  void removingTheSecondOfThreeScripts() {
    ScriptsWidget widget;
    widget.setValue(Json::parse(R"([{"script": "/a.py", "priority": 1}, {"script": "/b.py", "priority": 2},
                                     {"script": "/c.py", "priority": 3, "autorun": false}])"));
    // The spy is made after setValue, so its count covers the click alone.
    QSignalSpy removed(&widget, &ScriptsWidget::formEvent);
    widget.show();
    QTest::mouseClick(widget.rows()[1].remove, Qt::LeftButton);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removedFile(removed, 0), QString("/b.py"));
    // Stored absolute paths keep their form.
    QCOMPARE(widget.value(),
             Json::parse(R"([{"script": "/a.py", "path_type": "absolute", "priority": 1, "autorun": true},
                             {"script": "/c.py", "path_type": "absolute", "priority": 3, "autorun": false}])"));
    // The grid and the widget keep separate row lists that must stay paired by id. The header
    // holds grid row 0, so the second script is grid row 2 but rows()[1]. Removing a middle row is
    // what would expose a shift between them.
    QCOMPARE(widget.grid()->rows().at(2).id, widget.rows()[1].id);
  }

  void settingScriptsReplacesTheRows() {
    ScriptsWidget widget;
    for (int i = 0; i < 3; ++i) widget.addScript();
    // One of the three rows gets a file, so the events below can show both a named file and a null
    // one.
    widget.setRowFile(0, QString("/old.py"));
    QSignalSpy removed(&widget, &ScriptsWidget::formEvent);
    widget.setValue(
        Json::parse(R"([{"script": "root:/s/one.py"}, {"script": "/two.py", "priority": 7, "autorun": false}])"));
    // Replacing the list counts as removing the old rows: three rows, three events, in row order,
    // including the rows that had no file.
    QCOMPARE(removed.count(), 3);
    QCOMPARE(removedFile(removed, 0), QString("/old.py"));
    QCOMPARE(removedFile(removed, 1), QString("<null>"));
    // Two scripts and the header make three.
    QCOMPARE(widget.grid()->activeRowCount(), 3);
    QCOMPARE(widget.rows().size(), std::size_t(2));
    QVERIFY(widget.rows()[0].autorun->isChecked());
    QVERIFY(!widget.rows()[1].autorun->isChecked());
    QCOMPARE(widget.rows()[0].path->text(), QString("root:/s/one.py"));
    QCOMPARE(widget.value()[1]["priority"], Json(7));
  }

  // The box takes 0 to 99 in these rows: 150 becomes 99 and -3 becomes 0. A number stored as text,
  // such as "4", is accepted too.
  void storedPriorities_data() {
    QTest::addColumn<QString>("priority");  // JSON, empty when missing
    QTest::addColumn<int>("shown");
    QTest::newRow("missing") << "" << 0;
    QTest::newRow("whole") << "12" << 12;
    QTest::newRow("text") << R"("4")" << 4;
    QTest::newRow("above the box") << "150" << 99;
    QTest::newRow("below the box") << "-3" << 0;
  }
  void storedPriorities() {
    QFETCH(QString, priority);
    QFETCH(int, shown);
    Json association = {{"script", "/a.py"}};
    // For the empty row the key is left out altogether, so that row tests a missing priority, not
    // a null one.
    if (!priority.isEmpty()) association["priority"] = Json::parse(priority.toStdString());
    ScriptsWidget widget;
    widget.setValue(Json::array({association}));
    QCOMPARE(widget.rows()[0].priority->value(), shown);
    // The value read back is the one in the box, so a stored 150 returns as 99.
    QCOMPARE(widget.value()[0]["priority"], Json(shown));
  }

  // Messages count scripts from one and quote the faulty JSON, so the text "high" appears with its
  // quotes. In the "no script" row the first entry is good and the second is not, which shows that
  // a good start does not let part of a list through.
  void aBadAssociationLeavesTheRows_data() {
    QTest::addColumn<QString>("scripts");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a list") << R"({"script": "/a.py"})"
                                << "Scripts must be a list of script associations.";
    QTest::newRow("no script") << R"([{"script": "/a.py"}, {"priority": 1}])"
                               << "Script 2 is not a script association: {\"priority\":1}";
    QTest::newRow("priority word") << R"([{"script": "/a.py", "priority": "high"}])"
                                   << "Script 1: priority is not a whole number: \"high\"";
  }
  void aBadAssociationLeavesTheRows() {
    QFETCH(QString, scripts);
    QFETCH(QString, message);
    ScriptsWidget widget;
    // This row must outlive the refused call. It differs from the /a.py of the bad lists, so a
    // partly applied list would be noticed.
    widget.setValue(Json::parse(R"([{"script": "/kept.py"}])"));
    QSignalSpy removed(&widget, &ScriptsWidget::formEvent);
    try {
      widget.setValue(Json::parse(scripts.toStdString()));
      QFAIL("value accepted");
    } catch (const dorv::core::TypeError& error) {
      QCOMPARE(QString(error.what()), message);
    }
    // No event means that no old row was removed before the new list was found bad. A list must
    // therefore be checked in full before the rows are touched.
    QCOMPARE(removed.count(), 0);
    QCOMPARE(widget.value()[0]["script"], Json("/kept.py"));
  }

  void rowPathFollowsPathTypeAndRoot() {
    ScriptsWidget widget;
    widget.setValue(Json::parse(R"([{"script": "/p/s/clean"}])"));
    QCOMPARE(widget.rows()[0].path->text(), QString("/p/s/clean"));
    QCOMPARE(widget.value()[0]["path_type"], Json("absolute"));  // the form it was stored in
    // A root alone does not change an absolute row. The text shortens once the path type asks for
    // it: root:/s/clean for Root, s/clean for Relative.
    widget.setRootPath(QString("/p"));
    QCOMPARE(widget.rows()[0].path->text(), QString("/p/s/clean"));
    widget.rows()[0].path_type->setCurrentText("Root");
    QCOMPARE(widget.rows()[0].path->text(), QString("root:/s/clean"));
    widget.rows()[0].path_type->setCurrentText("Relative");
    QCOMPARE(widget.rows()[0].path->text(), QString("s/clean"));
    QCOMPARE(widget.value()[0]["path_type"], Json("relative"));
    // The path type changes the text shown and the stored type, but the script in the value stays
    // the full path.
    QCOMPARE(widget.value()[0]["script"], Json("/p/s/clean"));
    // A blank root is no root: the file shows as it is.
    widget.setRootPath(QString("  "));
    QCOMPARE(widget.rows()[0].path->text(), QString("/p/s/clean"));
  }

  void searchChoosesARowFile() {
    testing::TempFolder folder;
    folder.write("s/clean.py", "print(1)\n");
    ScriptsWidget widget;
    widget.addScript();
    widget.show();
    answerFileDialog(folder.file("s/clean.py"));
    QTest::mouseClick(widget.rows()[0].search, Qt::LeftButton);
    QCOMPARE(widget.value()[0]["script"], Json(folder.file("s/clean.py").toStdString()));
    // An empty answer stands for a cancelled dialog, after which the row must keep the file chosen
    // before.
    answerFileDialog("");
    QTest::mouseClick(widget.rows()[0].search, Qt::LeftButton);
    QCOMPARE(widget.value()[0]["script"], Json(folder.file("s/clean.py").toStdString()));
  }

  void scriptFilesRows() {
    ScriptFilesWidget widget;
    // This grid has no header, so an empty list has no active rows, where ScriptsWidget starts at
    // one.
    QCOMPARE(widget.grid()->activeRowCount(), 0);
    QTest::mouseClick(widget.addButton(), Qt::LeftButton);
    // A new row reads as an empty string here, not as the null that ScriptsWidget gives.
    QCOMPARE(widget.value(), Json::parse(R"([""])"));

    widget.setValue(Json::parse(R"(["/a.py", "root:/b.py"])"));
    QCOMPARE(widget.rows().size(), std::size_t(2));
    QSignalSpy removed(&widget, &ScriptFilesWidget::formEvent);
    widget.show();
    // The key lands at the end of the text and turns /a.py into /a.pyx. The removal event must
    // carry this edited text, not the path that was set.
    QTest::keyClicks(widget.rows()[0].path, "x");
    QTest::mouseClick(widget.rows()[0].remove, Qt::LeftButton);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removedFile(removed, 0), QString("/a.pyx"));
    QCOMPARE(widget.value(), Json::parse(R"(["root:/b.py"])"));
    // Without a header the grid index and the list index agree, so after the removal both start at
    // the row for root:/b.py.
    QCOMPARE(widget.grid()->rows().at(0).id, widget.rows()[0].id);

    widget.addScript(QString("/moved.py"));
    QCOMPARE(widget.value(), Json::parse(R"(["root:/b.py", "/moved.py"])"));
    // The number 3 is not a path, so the whole list is refused. The good first entry is not taken
    // over either, and the two rows remain.
    QVERIFY_THROWS_EXCEPTION(dorv::core::TypeError, widget.setValue(Json::parse(R"(["/a.py", 3])")));
    QCOMPARE(widget.rows().size(), std::size_t(2));
  }

  // The value's type matters as well as its content: the boolean true means move, while the number
  // 1 falls under "anything else" and gives copy. A preference that is not set means that the file
  // is not moved.
  void moveChoiceFromThePreferences_data() {
    QTest::addColumn<QVariant>("stored");  // invalid when not set
    QTest::addColumn<QString>("shown");
    QTest::newRow("not set") << QVariant() << "Do not move Asset file";
    QTest::newRow("false") << QVariant("false") << "Do not move Asset file";
    QTest::newRow("move") << QVariant("move") << "Move Asset file";
    QTest::newRow("copy") << QVariant("copy") << "Copy Asset file";
    QTest::newRow("older true") << QVariant(true) << "Move Asset file";
    QTest::newRow("older false") << QVariant(false) << "Do not move Asset file";
    QTest::newRow("older true as text") << QVariant("True") << "Move Asset file";
    QTest::newRow("anything else") << QVariant("sideways") << "Copy Asset file";
    QTest::newRow("a number") << QVariant(1) << "Copy Asset file";
  }
  void moveChoiceFromThePreferences() {
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    // An invalid QVariant is not stored, so the "not set" row runs with the key truly absent.
    if (stored.isValid()) QSettings().setValue("project/move_assets", stored);
    AssetFileWidget widget;
    QCOMPARE(widget.moveBox()->currentText(), shown);
    // The box index is compared with the enum's number, so the order of the box entries must
    // follow that of MoveAssetFile. Reordering one alone breaks the choice.
    QCOMPARE(widget.moveBox()->currentIndex(), static_cast<int>(widget.moveFile()));
  }

  void withoutTheMoveChoiceTheFileStays() {
    // The stored "copy" must lose against the constructor's false; without it, the default would
    // give the same result and prove nothing.
    QSettings().setValue("project/move_assets", "copy");
    AssetFileWidget widget(false);
    widget.show();
    QVERIFY(!widget.moveBox()->isVisible());
    QVERIFY(widget.pathTypeFrame()->isVisible());
    // The move choice is written as the text "false", not as a JSON boolean, and the missing file
    // as null.
    QCOMPARE(widget.value(), Json::parse(R"({"move_file": "false", "path_type": "root", "file": null})"));
    QCOMPARE(widget.pathField()->text(), QString());
  }

  // The widget has to be shown first, because isVisible() is false for any child of a hidden
  // window. Moving and copying are both tried, as either one hides the path type, and going back
  // brings it into view again.
  void pathTypeShowsOnlyForAFileThatStays() {
    AssetFileWidget widget;
    widget.show();
    QVERIFY(widget.pathTypeFrame()->isVisible());
    widget.moveBox()->setCurrentText("Move Asset file");
    QVERIFY(!widget.pathTypeFrame()->isVisible());
    QCOMPARE(widget.value()["move_file"], Json("move"));
    widget.moveBox()->setCurrentText("Copy Asset file");
    QVERIFY(!widget.pathTypeFrame()->isVisible());
    widget.moveBox()->setCurrentText("Do not move Asset file");
    QVERIFY(widget.pathTypeFrame()->isVisible());
  }

  void assetFileShownForItsPathType() {
    AssetFileWidget widget;
    QVERIFY(widget.pathField()->isReadOnly());
    widget.setValue("/p/data/a.csv");
    // The path type starts as root, but with no root set the path is shown in full. Setting /p
    // then gives root:/data/a.csv without setting the file again.
    QCOMPARE(widget.pathField()->text(), QString("/p/data/a.csv"));
    widget.setRootPath(QString("/p"));
    QCOMPARE(widget.pathField()->text(), QString("root:/data/a.csv"));
    widget.pathTypeBox()->setCurrentText("Relative");
    QCOMPARE(widget.pathField()->text(), QString("data/a.csv"));
    // An empty root counts as none, so even the relative type shows the full path.
    widget.setRootPath(QString(""));
    QCOMPARE(widget.pathField()->text(), QString("/p/data/a.csv"));
    widget.setRootPath(QString("/p"));
    QCOMPARE(widget.value(),
             Json::parse(R"({"move_file": "false", "path_type": "relative", "file": "/p/data/a.csv"})"));
    // Setting an empty file clears the choice: the field is empty and the JSON holds null, not an
    // empty string.
    widget.setValue("");
    QCOMPARE(widget.pathField()->text(), QString());
    QCOMPARE(widget.value()["file"], Json(nullptr));
  }

  void selectChoosesTheAssetFile() {
    testing::TempFolder folder;
    folder.write("a.csv", "x\n");
    AssetFileWidget widget;
    widget.show();
    answerFileDialog(folder.file("a.csv"));
    QTest::mouseClick(widget.selectButton(), Qt::LeftButton);
    // file() gives an optional, so a chosen file compares as a filled one and not as a bare
    // string.
    QCOMPARE(widget.file(), std::optional(folder.file("a.csv")));
    answerFileDialog("");
    QTest::mouseClick(widget.selectButton(), Qt::LeftButton);
    // After the cancelled dialog the field still shows the full path, since no root was set to
    // shorten it.
    QCOMPARE(widget.pathField()->text(), folder.file("a.csv"));
  }
};

QTEST_MAIN(SelectorsTest)
#include "selectors_test.moc"
