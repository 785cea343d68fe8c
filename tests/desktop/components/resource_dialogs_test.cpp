// The resource dialogs: titles, places, focus, Enter, a refused value, and the
// note's created time.
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <memory>

#include "controller/enums.hpp"
#include "core/errors.hpp"
#include "desktop/components/metadata/metadata_widget.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/components/resource_forms/dorv_note.hpp"
#include "desktop/components/resource_forms/dorv_scripts.hpp"
#include "desktop/components/resource_forms/resource_dialogs.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/components/selectors/scripts_widget.hpp"
#include "desktop/lib/css_class.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::core::Json;

namespace {

// Turns the kind column of the data tables into a dialog. Any text other than the first three
// falls through to the note dialog, so a misspelt kind gives a note and no error. The dialogs that
// take a parent get nullptr, which leaves the unique_ptr as the one owner; asset and scripts also
// get "/p" as root.
std::unique_ptr<FormDialog> makeDialog(const QString& kind) {
  if (kind == "container") return container_properties_dialog();
  if (kind == "asset") return asset_properties_dialog(nullptr, QString("/p"));
  if (kind == "scripts") return scripts_dialog(nullptr, QString("/p"));
  return note_dialog();
}

// Local time in whole seconds, in the form the note label uses. The second can change between two
// calls, so a caller should compare with a reading from before and one from after.
QString nowText() { return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"); }

}  // namespace

// Tests build a dialog through a factory, fill it with setValue, act on its widgets and read
// value() or count the accepted signal. The form inside is reached with form<T>(), which gives
// null when the form is of another type; the shared tests use that to tell the kinds apart. The
// settings scope is one member for the whole run, so init has to empty it between tests.
class ResourceDialogsTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // Qt Test calls this before each test function and each data row. Without it the move setting
  // stored by assetDialogKeepsRootAndMoveFlag would still be there for the tests after it.
  void init() { QSettings().clear(); }

  void titlesAndPlaces_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::newRow("container") << "container"
                               << "Container Properties" << QSize(600, 600);
    QTest::newRow("asset") << "asset"
                           << "Asset Properties" << QSize(600, 600);
    QTest::newRow("scripts") << "scripts"
                             << "Scripts" << QSize(800, 300);
    QTest::newRow("note") << "note"
                          << "Note" << QSize(600, 400);
  }
  void titlesAndPlaces() {
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    auto dialog = makeDialog(kind);
    QCOMPARE(dialog->windowTitle(), title);
    // The dialog is never shown here, so this is the geometry it was given, before a window
    // manager could move it.
    QCOMPARE(dialog->geometry(), QRect(QPoint(200, 20), size));
    QCOMPARE(dialog->submitButton()->text(), QString("Submit"));
    // Being the default button is what makes Enter in a field of a QDialog press Submit.
    QVERIFY(dialog->submitButton()->isDefault());
  }

  // Many metadata rows or scripts scroll inside the dialog instead of
  // pushing Submit off the screen.
  void longFormsScrollInsideTheDialog_data() {
    // The note has no rows that could grow in number, so it is left out. The test relies on this:
    // whatever is not a properties form is treated as scripts.
    QTest::addColumn<QString>("kind");
    QTest::newRow("container") << "container";
    QTest::newRow("asset") << "asset";
    QTest::newRow("scripts") << "scripts";
  }
  void longFormsScrollInsideTheDialog() {
    QFETCH(QString, kind);
    auto dialog = makeDialog(kind);
    Json metadata = Json::object();
    Json scripts = Json::array();
    for (int index = 0; index < 30; ++index) {
      metadata["key" + std::to_string(index)] = index;
      scripts.push_back(Json{{"script", "/p/s" + std::to_string(index) + ".py"}});
    }
    // The scripts form takes a bare array, while the properties forms take an object with the rows
    // under "metadata". Both get 30 entries, numbered 0 to 29.
    dialog->setValue(kind == "scripts" ? scripts : Json{{"metadata", metadata}});
    // Taken after filling and before showing, so the comparison below catches a dialog that grows
    // to fit its rows once it is laid out.
    const QSize size = dialog->size();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Lets the event loop run for a moment, so that pending layout work is done before sizes are
    // read.
    QTest::qWait(50);
    QCOMPARE(dialog->size(), size);
    // bottom() is the last pixel row of the button, so it must be strictly less than the height;
    // for a 600 pixel dialog the largest allowed value is 599.
    QVERIFY(dialog->submitButton()->geometry().bottom() < dialog->height());
    // The rows are not squashed: the last one keeps the height it asks for.
    QWidget* last = nullptr;
    // Container and Asset both match this base type; for scripts the result is null and the else
    // branch applies.
    if (auto* properties = dialog->form<DorvStandardProperties>()) {
      last = properties->metadataWidget()->rows().back().value;
    } else {
      last = dialog->form<DorvScripts>()->scriptsWidget()->rows().back().path;
    }
    QVERIFY(last->isVisible());
    QVERIFY2(last->height() >= last->sizeHint().height(), qPrintable(QString::number(last->height())));
  }

  // The scripts dialog has no row because the test knows an expected widget for the other three
  // alone; its else branch takes the form to be a note.
  void focusOnShow_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("container") << "container";
    QTest::newRow("asset") << "asset";
    QTest::newRow("note") << "note";
  }
  void focusOnShow() {
    QFETCH(QString, kind);
    auto dialog = makeDialog(kind);
    dialog->show();
    // Focus belongs to the active window, so focusWidget() says nothing useful until the dialog
    // has become active.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QWidget* expected = nullptr;
    if (auto* properties = dialog->form<DorvStandardProperties>()) {
      expected = properties->nameField();
    } else {
      expected = dialog->form<DorvNote>()->titleLabel();
    }
    QCOMPARE(QApplication::focusWidget(), expected);
  }

  void enterSubmitsWithTheTypedValue() {
    const auto owned = container_properties_dialog();
    FormDialog& dialog = *owned;
    dialog.setValue(Json{{"name", "old"}, {"tags", Json::array({"a", "b"})}});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The spy counts from its creation, so it must exist before the key that submits.
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QLineEdit* name = dialog.form<DorvContainerProperties>()->nameField();
    // Selecting first makes the typed text replace "old"; otherwise it would be added to it.
    name->selectAll();
    QTest::keyClicks(name, " new name ");
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(accepted.count(), 1);
    // The spaces typed around the name are trimmed. Note the different shapes: setValue takes the
    // fields directly, while value() puts them under "properties".
    QCOMPARE(dialog.value()["properties"]["name"], Json("new name"));
    QCOMPARE(dialog.value()["properties"]["tags"], Json::array({"a", "b"}));
  }

  // A value the form cannot give keeps the dialog open and says why.
  void badMetadataKeepsTheDialogOpen() {
    const auto owned = asset_properties_dialog();
    FormDialog& dialog = *owned;
    MetadataWidget* metadata = dialog.form<DorvAssetProperties>()->metadataWidget();
    // The file is filled in so that a missing data file cannot be the reason for the refusal. The
    // stored 2 makes "depth" a number, which is what turns the text "deep" into a bad value.
    dialog.setValue(Json{{"name", "a"}, {"file", "/p/a.csv"}, {"metadata", Json{{"depth", 2}}}});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* field = qobject_cast<QLineEdit*>(metadata->rows()[0].value);
    QVERIFY(field);
    field->setText("deep");
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::mouseClick(dialog.submitButton(), Qt::LeftButton);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(dialog.isVisible());
    QVERIFY2(dialog.errorText().contains("depth"), qPrintable(dialog.errorText()));
    // Besides the message naming the key, the field itself is marked, so the user can find it
    // among many rows.
    QVERIFY(hasCssClass(field, "invalid-input"));
    // Corrected, it submits.
    field->setText("3");
    QTest::mouseClick(dialog.submitButton(), Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
    // The text "3" comes back as a number, not a string. Json compares numbers by value, so 3 and
    // 3.0 are equal here.
    QCOMPARE(dialog.value()["properties"]["metadata"], Json::parse(R"({"depth": 3.0})"));
  }

  // An Asset without a data file points nowhere: neither Submit nor Enter
  // accepts until a file is chosen.
  void assetSubmitWaitsForADataFile() {
    const auto owned = asset_properties_dialog(nullptr, QString("/p"));
    FormDialog& dialog = *owned;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QVERIFY(!dialog.submitButton()->isEnabled());
    QLineEdit* name = dialog.form<DorvAssetProperties>()->nameField();
    // A name is typed so that the data file is all that is lacking.
    QTest::keyClicks(name, "day");
    QTest::keyClick(name, Qt::Key_Return);
    // A direct call does not pass through the disabled button, so submit() has to refuse on its
    // own.
    dialog.submit();
    QCOMPARE(accepted.count(), 0);
    QVERIFY(dialog.isVisible());
    dialog.form<DorvAssetProperties>()->fileWidget()->setFile(QString("/p/day.csv"));
    // The button follows the file at once, through setFile alone, with no other edit needed.
    QVERIFY(dialog.submitButton()->isEnabled());
    // A blank path is no file again.
    dialog.form<DorvAssetProperties>()->fileWidget()->setFile(QString("  "));
    QVERIFY(!dialog.submitButton()->isEnabled());
    dialog.form<DorvAssetProperties>()->fileWidget()->setFile(QString("/p/day.csv"));
    QTest::keyClick(name, Qt::Key_Return);
    // The spy has counted since before the refused attempts, so 1 means that just the last Enter
    // was accepted.
    QCOMPARE(accepted.count(), 1);
  }

  void cancelGivesNothing() {
    const auto owned = note_dialog();
    FormDialog& dialog = *owned;
    dialog.show();
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(rejected.count(), 1);
  }

  void assetDialogKeepsRootAndMoveFlag() {
    // Stored before the dialog is built, so that the dialog starts from it.
    QSettings().setValue("project/move_assets", "move");
    const auto offered = asset_properties_dialog(nullptr, QString("/p"));
    QCOMPARE(offered->form<DorvAssetProperties>()->rootPath(), std::optional<QString>("/p"));
    QCOMPARE(offered->value()["move_file"], Json("move"));
    // The explicit false wins over the setting, which still says "move". It comes out as the
    // string "false", not as a JSON boolean.
    const auto fixed = asset_properties_dialog(nullptr, std::nullopt, false);
    QCOMPARE(fixed->form<DorvAssetProperties>()->rootPath(), std::nullopt);
    QCOMPARE(fixed->value()["move_file"], Json("false"));
    QCOMPARE(fixed->value()["path_type"], Json("root"));
  }

  void scriptsDialogForwardsBothWays() {
    const auto owned = scripts_dialog(nullptr, QString("/p"));
    FormDialog& dialog = *owned;
    QCOMPARE(dialog.form<DorvScripts>()->rootPath(), std::optional<QString>("/p"));
    dialog.setValue(Json::parse(R"([{"script": "/p/a.py", "priority": 1}])"));
    // The input gave neither path_type nor autorun. The form adds "absolute" for the path starting
    // with a slash and true for autorun, and keeps the priority of 1.
    QCOMPARE(dialog.value(),
             Json::parse(R"([{"script": "/p/a.py", "path_type": "absolute", "priority": 1, "autorun": true}])"));
  }

  void newNoteIsCreatedNowButShowsNoTime() {
    const auto before = std::chrono::system_clock::now();
    DorvNote note;
    const auto after = std::chrono::system_clock::now();
    // The clock readings around the constructor bracket the created time, so no fixed time is
    // needed.
    QVERIFY(note.created() >= before && note.created() <= after);
    QCOMPARE(note.createdLabel()->text(), QString());
    const Json value = note.value();
    QCOMPARE(value["title"], Json(""));
    QCOMPARE(value["content"], Json(""));
    // Exact equality holds only if the note keeps no finer time than its text can carry; otherwise
    // digits would be lost on the way through the text.
    QCOMPARE(DorvNote::parseCreated(QString::fromStdString(value["created"].get<std::string>())), note.created());
  }

  void noteFilledWithoutCreatedShowsNow() {
    const auto owned = note_dialog();
    FormDialog& dialog = *owned;
    const QString before = nowText();
    dialog.setValue(Json{{"title", " a.txt "}, {"content", "first\nsecond"}});
    const QString shown = dialog.form<DorvNote>()->createdLabel()->text();
    // If the second changes while setValue runs, the label shows the later time, so either reading
    // is accepted.
    QVERIFY2(shown == "(" + before + ")" || shown == "(" + nowText() + ")", qPrintable(shown));
    QCOMPARE(dialog.form<DorvNote>()->titleLabel()->text(), QString(" a.txt "));
    // The label keeps the spaces as given, while the value is trimmed.
    QCOMPARE(dialog.value()["title"], Json("a.txt"));
    QCOMPARE(dialog.value()["content"], Json("first\nsecond"));
  }

  // The parser writes the time with microseconds when it has them; the label
  // shows whole seconds and the value gives the time back unchanged.
  void noteCreatedTimeShownAndReadBack_data() {
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("shown");
    QTest::newRow("seconds") << "2024-03-05 06:07:08"
                             << "(2024-03-05 06:07:08)";
    QTest::newRow("microseconds") << "2024-03-05 06:07:08.250000"
                                  << "(2024-03-05 06:07:08)";
    QTest::newRow("short fraction") << "2024-03-05 06:07:08.25"
                                    << "(2024-03-05 06:07:08)";
  }
  void noteCreatedTimeShownAndReadBack() {
    QFETCH(QString, created);
    QFETCH(QString, shown);
    DorvNote note;
    note.setValue(Json{{"created", created.toStdString()}});
    QCOMPARE(note.createdLabel()->text(), shown);
    // A fraction is written with six digits, so ".25" comes back as ".250000". The other rows
    // return as they were; a time in whole seconds gets no fraction added.
    const QString expected = created.endsWith(".25") ? created + "0000" : created;
    QCOMPARE(note.value()["created"], Json(expected.toStdString()));
  }

  void badCreatedTimeChangesNothing() {
    DorvNote note;
    note.setValue(Json{{"title", "a.txt"}, {"created", "2024-01-01 00:00:00"}, {"content", "kept"}});
    // The new title is valid and only the time is bad, so the time has to be parsed before any
    // field is changed. Otherwise "b.txt" would already be in place when the error is thrown.
    QVERIFY_THROWS_EXCEPTION(dorv::core::ValueError,
                             note.setValue(Json{{"title", "b.txt"}, {"created", "yesterday"}, {"content", "x"}}));
    QCOMPARE(note.titleLabel()->text(), QString("a.txt"));
    QCOMPARE(note.value()["content"], Json("kept"));
    QCOMPARE(note.value()["created"], Json("2024-01-01 00:00:00"));
  }

  void noteContentLeftWhenMissing() {
    DorvNote note;
    note.contentBox()->setPlainText("typed");
    // A missing "content" keeps what was typed, unlike a missing "created", which is replaced by
    // the current time.
    note.setValue(Json{{"title", "n.md"}});
    QCOMPARE(note.value()["content"], Json("typed"));
    QCOMPARE(note.value()["title"], Json("n.md"));
  }
};

QTEST_MAIN(ResourceDialogsTest)
#include "resource_dialogs_test.moc"
