// The metadata editor: rows that come and go, values read back typed, type
// switching that carries what fits, and lenient objects made JSON on leaving.
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include "core/errors.hpp"
#include "desktop/components/metadata/metadata_widget.hpp"
#include "desktop/components/metadata/type_boxes.hpp"
#include "desktop/forms/dynamic_form_layout.hpp"
#include "desktop/lib/css_class.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::ContainerFields;
using dorv::controller::MetadataType;
using dorv::controller::PathType;
using Json = dorv::core::Json;

// Lets QTest carry the enum through its data tables as a QVariant. The macro must stand outside
// any namespace.
Q_DECLARE_METATYPE(MetadataType)

namespace {

// The value control of a row depends on its type. This helper and the next two return null when
// the row holds another kind of control, so callers also use them to ask which kind it is.
QLineEdit* line(const MetadataWidget& widget, int row) {
  return qobject_cast<QLineEdit*>(widget.rows().at(static_cast<std::size_t>(row)).value);
}
QPlainTextEdit* box(const MetadataWidget& widget, int row) {
  return qobject_cast<QPlainTextEdit*>(widget.rows().at(static_cast<std::size_t>(row)).value);
}
QCheckBox* check(const MetadataWidget& widget, int row) {
  return qobject_cast<QCheckBox*>(widget.rows().at(static_cast<std::size_t>(row)).value);
}

// Fills a new row: name, type and the control's text ("true" ticks a check box).
void fill(MetadataWidget& widget, const QString& name, MetadataType type, const QString& text) {
  // addRow() appends, so the new row is the last one, and its index is taken from the size
  // afterwards.
  widget.addRow();
  const int row = static_cast<int>(widget.rows().size()) - 1;
  widget.rows().back().name->setText(name);
  // Changing the type can replace the value control, so the control is looked up only after this
  // call. A pointer taken earlier could belong to the old one.
  widget.setRowType(row, type);
  // Only the helper that fits the type returns a control, so one of these three lines has an
  // effect.
  if (auto* field = line(widget, row)) field->setText(text);
  if (auto* object = box(widget, row)) object->setPlainText(text);
  if (auto* ticked = check(widget, row)) ticked->setChecked(text == "true");
}

// What the form's value() refuses with (what a dialog shows and stays open
// for); empty when it gives a value.
QString refusal(const MetadataWidget& widget) {
  // value() reports bad input by throwing. Catching the base class by reference keeps the message
  // of the derived error, and exceptions of other kinds pass through and fail the test.
  try {
    widget.value();
  } catch (const dorv::core::Error& e) {
    return QString::fromUtf8(e.what());
  }
  return QString();
}

void leave(QWidget* control) {
  // The event is sent straight to the control, so its handling of lost focus has run when this
  // returns. No window needs to be shown or active for it.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(control, &out);
}

// Rows and grid agree: row i is grid row i + 1, known by the same id.
void verifyRowsMatchGrid(const MetadataWidget& widget) {
  // The header takes grid row 0 and counts as active, hence one grid row more than there are
  // metadata rows.
  QCOMPARE(widget.grid()->activeRowCount(), static_cast<int>(widget.rows().size()) + 1);
  for (std::size_t i = 0; i < widget.rows().size(); ++i) {
    QCOMPARE(widget.grid()->rows().at(i + 1).id, widget.rows()[i].id);
    // Compares the pointers, not the contents: the control on screen must be the very one that
    // value() reads, also after a type switch has replaced it.
    QCOMPARE(widget.grid()->itemAtPosition(static_cast<int>(i) + 1, 2)->widget(), widget.rows()[i].value);
  }
}

}  // namespace

class MetadataWidgetTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // QTest runs this before each test function and each data row. Removing the key brings back the
  // default, so a test that turns indenting off can't affect the next.
  void init() { QSettings().remove("project/indent_metadata_object"); }

  void newWidgetHoldsTheHeaderOnly() {
    MetadataWidget widget;
    QCOMPARE(widget.value(), Json::object());
    QCOMPARE(widget.grid()->activeRowCount(), 1);
    QCOMPARE(widget.addButton()->text(), QString("Add Metadata"));
    QStringList header;
    for (int column = 0; column < 3; ++column)
      header << qobject_cast<QLabel*>(widget.grid()->itemAtPosition(0, column)->widget())->text();
    QCOMPARE(header, QStringList({"Name", "Type", "Value"}));

    // Uses the button instead of addRow(), so its connection is tested as well.
    QTest::mouseClick(widget.addButton(), Qt::LeftButton);
    QCOMPARE(widget.rows().size(), std::size_t(1));
    QCOMPARE(widget.rows()[0].type->currentType(), MetadataType::string);
    verifyRowsMatchGrid(widget);
  }

  void readingOneRow_data() {
    QTest::addColumn<MetadataType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");  // JSON of the value, or the error text
    QTest::newRow("string trimmed") << MetadataType::string << "  hi there " << R"("hi there")";
    QTest::newRow("empty string is null") << MetadataType::string << "   " << "null";
    // Whether a number was typed as an integer or a fraction is kept: "7" reads as 7 and "7.0" as
    // 7.0.
    QTest::newRow("integer text stays an integer") << MetadataType::number << " 7 " << "7";
    QTest::newRow("fraction") << MetadataType::number << "7.5" << "7.5";
    QTest::newRow("typed fraction zero") << MetadataType::number << "7.0" << "7.0";
    // Text with an exponent is read as a floating point number, so 2.5e1 comes out as 25.0 and not
    // as 25.
    QTest::newRow("exponent") << MetadataType::number << "2.5e1" << "25.0";
    QTest::newRow("empty number is null") << MetadataType::number << "" << "null";
    // The message quotes both the name and the text without their outer blanks: " temp " gives
    // 'temp' and " abc" gives 'abc'.
    QTest::newRow("number refused") << MetadataType::number << " abc" << "Metadata 'temp': not a number: 'abc'";
    QTest::newRow("object parsed") << MetadataType::object << R"({"a": [1, "x"]})" << R"({"a":[1,"x"]})";
    QTest::newRow("empty object is null") << MetadataType::object << "  " << "null";
    // Only the start of the message is listed, because the test compares refusals with startsWith.
    QTest::newRow("object refused") << MetadataType::object << "{a:" << "Metadata 'temp': not JSON: ";
    QTest::newRow("boolean ticked") << MetadataType::boolean << "true" << "true";
    QTest::newRow("boolean unticked") << MetadataType::boolean << "" << "false";
  }
  void readingOneRow() {
    QFETCH(MetadataType, type);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    MetadataWidget widget;
    fill(widget, " temp ", type, text);
    // A row is a refusal when its expected text starts with "Metadata". No JSON in the table can
    // be taken for one, since a JSON string starts with a quote.
    if (expected.startsWith("Metadata")) {
      try {
        widget.value();
        // Reached only when value() returns normally, which for these rows is the failure.
        QFAIL("value accepted");
      } catch (const dorv::core::ValueError& error) {
        QVERIFY2(QString(error.what()).startsWith(expected), error.what());
        // In words, not the JSON reader's own text.
        QVERIFY2(!QString(error.what()).contains("json.exception"), error.what());
      }
      // A refusal also marks the control, so the user can see which row to correct.
      QVERIFY(hasCssClass(widget.rows()[0].value, "invalid-input"));
      return;
    }
    const Json value = widget.value();
    // Exactly one key, and at("temp") below finds it, so the blanks typed around the name are
    // gone.
    QCOMPARE(value.size(), std::size_t(1));
    // As text: the JSON library holds 7 and 7.0 equal.
    QCOMPARE(value.at("temp").dump(), Json::parse(expected.toStdString()).dump());
  }

  void numberFieldIsMarkedWhileItHoldsNoNumber() {
    MetadataWidget widget;
    fill(widget, "n", MetadataType::number, "");
    // The keys are typed one by one, and the field accepts the "x". The mark has to follow each
    // change of the text, without a call of value().
    QTest::keyClicks(line(widget, 0), "1x");
    QVERIFY(hasCssClass(line(widget, 0), "invalid-input"));
    QTest::keyClick(line(widget, 0), Qt::Key_Backspace);
    QVERIFY(!hasCssClass(line(widget, 0), "invalid-input"));
    QCOMPARE(widget.value().dump(), std::string(R"({"n":1})"));
  }

  void blankNamesAreLeftOutAndLaterNamesWin() {
    MetadataWidget widget;
    fill(widget, "a", MetadataType::string, "first");
    // "not read" is no number, so value() would throw if it looked at this row. That it doesn't
    // shows that rows with a blank name are skipped before their value is read.
    fill(widget, "  ", MetadataType::number, "not read");
    fill(widget, "b", MetadataType::boolean, "true");
    fill(widget, "a", MetadataType::string, "second");
    // The later "a" replaces the value, but the key keeps the place of the first one, so it still
    // comes before "b".
    QCOMPARE(widget.value().dump(), std::string(R"({"a":"second","b":true})"));
  }

  void settingAValueShowsEachType_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<MetadataType>("type");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("read");  // what value() gives back
    // The text of a stored 3.0 must keep its ".0". Shown as "3", it would be read back as an
    // integer and change the file on saving.
    QTest::newRow("integral float") << "3.0" << MetadataType::number << "3.0" << "3.0";
    QTest::newRow("fraction") << "2.5" << MetadataType::number << "2.5" << "2.5";
    QTest::newRow("integer") << "-7" << MetadataType::number << "-7" << "-7";
    // This number does not fit in 32 bits, so it fails if it passes through an int on the way.
    QTest::newRow("large integer") << "12345678901234" << MetadataType::number << "12345678901234"
                                   << "12345678901234";
    // The field shows another spelling than the stored one. That is fine as long as both read as
    // the same floating point number.
    QTest::newRow("large float") << "1e20" << MetadataType::number << "1e+20" << "1e20";
    QTest::newRow("text with escapes") << "\"say \\\"hi\\\" \\\\ now\"" << MetadataType::string << "say \"hi\" \\ now"
                                      << "\"say \\\"hi\\\" \\\\ now\"";
    // A check box has no text, so the shown column stays empty and the test looks at the tick
    // instead.
    QTest::newRow("boolean") << "true" << MetadataType::boolean << "" << "true";
    // The default shows objects over several lines, indented by four blanks, and keeps 1.0 apart
    // from 1.
    QTest::newRow("object") << R"({"a": 1.0, "b": [1, 2]})" << MetadataType::object
                            << "{\n    \"a\": 1.0,\n    \"b\": [\n        1,\n        2\n    ]\n}"
                            << R"({"a": 1.0, "b": [1, 2]})";
    QTest::newRow("odd keys and quotes") << "{\"a: b, c\": \"x \\\"y\\\"\"}" << MetadataType::object
                                         << "{\n    \"a: b, c\": \"x \\\"y\\\"\"\n}" << "{\"a: b, c\": \"x \\\"y\\\"\"}";
    // Lists have no type of their own: they are edited in an object row.
    QTest::newRow("list") << R"([])" << MetadataType::object << "[]" << "[]";
    // Stored resources can hold null (an empty field saves as null): it shows
    // as an empty string row and saves as null again.
    QTest::newRow("null") << "null" << MetadataType::string << "" << "null";
  }
  void settingAValueShowsEachType() {
    QFETCH(QString, stored);
    QFETCH(MetadataType, type);
    QFETCH(QString, shown);
    QFETCH(QString, read);
    MetadataWidget widget;
    Json value = Json::object();
    value["k"] = Json::parse(stored.toStdString());
    widget.setValue(value);
    QCOMPARE(widget.rows().size(), std::size_t(1));
    QCOMPARE(widget.rows()[0].name->text(), QString("k"));
    QCOMPARE(widget.rows()[0].type->currentType(), type);
    if (auto* field = line(widget, 0)) QCOMPARE(field->text(), shown);
    if (auto* object = box(widget, 0)) QCOMPARE(object->toPlainText(), shown);
    if (auto* ticked = check(widget, 0)) QVERIFY(ticked->isChecked());
    // Both sides pass through dump(), so blanks in the table don't matter, while 3 and 3.0 stay
    // different.
    QCOMPARE(widget.value().at("k").dump(), Json::parse(read.toStdString()).dump());
  }

  void objectsShowOnOneLineWithoutIndentPreference() {
    // The preference is stored before the widget is built and filled, so it applies to the text
    // from the start.
    QSettings().setValue("project/indent_metadata_object", false);
    MetadataWidget widget;
    widget.setValue(Json::parse(R"({"o": {"a": 1, "b": [1, 2.5]}})"));
    // The one-line form puts a blank after colons and commas, unlike the compact text of dump().
    QCOMPARE(box(widget, 0)->toPlainText(), QString(R"({"a": 1, "b": [1, 2.5]})"));
  }

  void settingAValueReplacesTheRows() {
    MetadataWidget widget;
    widget.setValue(Json::parse(R"({"x": 1, "y": 2})"));
    const QString old_first = widget.rows()[0].id;
    // The keys are not in alphabetical order on purpose: c, a, b must come back as c, a, b.
    widget.setValue(Json::parse(R"({"c": "3", "a": true, "b": {"k": 1}})"));
    QCOMPARE(widget.rows().size(), std::size_t(3));
    // The rows are built anew instead of reused, so the first one must have another id than
    // before.
    QVERIFY(widget.rows()[0].id != old_first);
    verifyRowsMatchGrid(widget);
    QCOMPARE(widget.value().dump(), std::string(R"({"c":"3","a":true,"b":{"k":1}})"));

    widget.setValue(Json::object());
    QCOMPARE(widget.rows().size(), std::size_t(0));
    QCOMPARE(widget.grid()->activeRowCount(), 1);
    // Only a JSON object can fill the rows, as each row needs a name. An array is refused with a
    // TypeError, even an empty one.
    QVERIFY_THROWS_EXCEPTION(dorv::core::TypeError, widget.setValue(Json::array()));
  }

  void fillingTakesNoFocusAndAddingARowGivesItTheFocus() {
    // A selection elsewhere fills the form; the keyboard stays where it was.
    QWidget window;
    auto* elsewhere = new QLineEdit(&window);
    auto* widget = new MetadataWidget(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(elsewhere);
    layout->addWidget(widget);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());
    widget->setValue(Json::parse(R"({"a": "1", "b": 2})"));
    // Runs what setValue() may have queued, so that a late change of focus would show before the
    // check.
    QApplication::processEvents();
    QVERIFY(elsewhere->hasFocus());
    // The user's own new row is where typing goes.
    QPushButton* add = nullptr;
    for (auto* button : widget->findChildren<QPushButton*>())
      if (button->text() == "Add Metadata") add = button;
    QVERIFY(add);
    QTest::mouseClick(add, Qt::LeftButton);
    QTRY_VERIFY(widget->rows().back().name->hasFocus());
  }

  void removingTheMiddleRowKeepsTheOthers() {
    MetadataWidget widget;
    widget.setValue(Json::parse(R"({"a": "1", "b": "2", "c": "3"})"));
    widget.show();
    // Row 1 is "b". Afterwards "c" moves up into its place, so index 1 below means another row
    // than here.
    QTest::mouseClick(widget.rows()[1].remove, Qt::LeftButton);
    QCOMPARE(widget.value().dump(), std::string(R"({"a":"1","c":"3"})"));
    verifyRowsMatchGrid(widget);
    // The last row's X still removes its own row after moving up.
    QTest::mouseClick(widget.rows()[1].remove, Qt::LeftButton);
    QCOMPARE(widget.value().dump(), std::string(R"({"a":"1"})"));
    verifyRowsMatchGrid(widget);
  }

  // Text is carried over only if the new control can hold it. A number field takes text that reads
  // as a number, a string field takes a single line, and anything else leaves the new control
  // empty. Nothing is carried to or from a check box.
  void switchingTypeCarriesWhatFits_data() {
    QTest::addColumn<MetadataType>("from");
    QTest::addColumn<QString>("text");
    QTest::addColumn<MetadataType>("to");
    QTest::addColumn<QString>("carried");
    QTest::newRow("text 12 to number") << MetadataType::string << "12" << MetadataType::number << "12";
    QTest::newRow("text abc to number") << MetadataType::string << "abc" << MetadataType::number << "";
    QTest::newRow("number to string") << MetadataType::number << "1.5" << MetadataType::string << "1.5";
    QTest::newRow("number to object") << MetadataType::number << "12" << MetadataType::object << "12";
    // A string field has one line, so JSON spread over two lines is dropped instead of being
    // joined.
    QTest::newRow("two lines to string") << MetadataType::object << "{\"a\":\n 1}" << MetadataType::string << "";
    QTest::newRow("one line to string") << MetadataType::object << "  [1, 2] " << MetadataType::string << "[1, 2]";
    QTest::newRow("one line number") << MetadataType::object << " 7 " << MetadataType::number << "7";
    // [7] is valid JSON on one line but no number, so the field starts empty.
    QTest::newRow("one line no number") << MetadataType::object << "[7]" << MetadataType::number << "";
    QTest::newRow("text to boolean") << MetadataType::string << "true" << MetadataType::boolean << "unticked";
    QTest::newRow("boolean to text") << MetadataType::boolean << "true" << MetadataType::string << "";
  }
  void switchingTypeCarriesWhatFits() {
    QFETCH(MetadataType, from);
    QFETCH(QString, text);
    QFETCH(MetadataType, to);
    QFETCH(QString, carried);
    MetadataWidget widget;
    fill(widget, "k", from, text);
    // Kept to prove that the switch brings a new control. It is still read after the switch, so
    // the widget must not delete the old control at once, only hide it.
    QWidget* old = widget.rows()[0].value;
    // Goes through the combo box of the row, as a user does, while fill() calls setRowType().
    widget.rows()[0].type->setCurrentType(to);
    QVERIFY(widget.rows()[0].value != old);
    QVERIFY(old->isHidden());
    verifyRowsMatchGrid(widget);
    if (auto* field = line(widget, 0)) QCOMPARE(field->text(), carried);
    if (auto* object = box(widget, 0)) QCOMPARE(object->toPlainText(), carried);
    if (auto* ticked = check(widget, 0)) QVERIFY(!ticked->isChecked());
  }

  void leavingAnObjectBoxNormalisesIt_data() {
    QTest::addColumn<bool>("indent");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");  // empty when refused: the text stays as typed
    // Bare keys and single quotes are accepted as typed and rewritten as strict JSON when the box
    // loses the focus.
    QTest::newRow("lenient keys indented") << true << "{a: 1, 'b': 'x y'}" << "{\n    \"a\": 1,\n    \"b\": \"x y\"\n}";
    QTest::newRow("lenient keys one line") << false << "{a: 1, 'b': 'x y'}" << R"({"a": 1, "b": "x y"})";
    // A bare word is accepted as an item of a list and becomes a string. On its own, as in the row
    // "bare word is no object", it is refused.
    QTest::newRow("lenient list") << false << "[1, two, 'three']" << R"([1, "two", "three"])";
    // An object row is not limited to objects: any valid JSON is kept, here without its outer
    // blanks.
    QTest::newRow("JSON of any kind") << true << " 5 " << "5";
    QTest::newRow("unclosed object") << true << "{a:" << "";
    QTest::newRow("bare word is no object") << true << "hello" << "";
    QTest::newRow("item without colon") << false << "{a, b}" << "";
  }
  void leavingAnObjectBoxNormalisesIt() {
    QFETCH(bool, indent);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QSettings().setValue("project/indent_metadata_object", indent);
    MetadataWidget widget;
    fill(widget, "o", MetadataType::object, typed);
    leave(box(widget, 0));
    // An empty expected text stands for a refusal. What was typed must stay untouched so the user
    // can correct it, while value() throws and the box is marked.
    if (shown.isEmpty()) {
      QCOMPARE(box(widget, 0)->toPlainText(), typed);
      QVERIFY(refusal(widget).startsWith("Metadata 'o': not JSON: "));
      QVERIFY(hasCssClass(box(widget, 0), "invalid-input"));
      return;
    }
    QCOMPARE(box(widget, 0)->toPlainText(), shown);
    QCOMPARE(refusal(widget), QString());
    // The flag and the mark are kept separately, so both are checked to agree that the text is
    // valid.
    QVERIFY(widget.rows()[0].object_valid);
    QVERIFY(!hasCssClass(box(widget, 0), "invalid-input"));
  }

  void aRefusedObjectKeepsTheFocusUntilFixed() {
    MetadataWidget widget;
    fill(widget, "o", MetadataType::object, "");
    widget.show();
    // Keyboard focus belongs to the active window. Without this the box would not really gain and
    // lose the focus, and the steps below would test nothing.
    QApplication::setActiveWindow(&widget);
    QVERIFY(QTest::qWaitForWindowActive(&widget));
    QPlainTextEdit* object = box(widget, 0);
    object->setFocus();
    QTest::keyClicks(object, "{a:");
    QVERIFY(!widget.rows()[0].object_valid);  // marked as it is typed
    // Tries to leave the box while its text is refused. The focus comes back through the event
    // loop, which is why the next check waits.
    widget.rows()[0].name->setFocus();
    QTRY_VERIFY(object->hasFocus());
    QVERIFY(refusal(widget).startsWith("Metadata 'o': not JSON: "));

    // Fixed text is normalised when the user leaves, and the widget is valid again.
    object->setPlainText("{a: 1}");
    widget.rows()[0].name->setFocus();
    QTRY_VERIFY(widget.rows()[0].name->hasFocus());
    // init() removed the preference, so the default form applies: indented by four blanks.
    QCOMPARE(object->toPlainText(), QString("{\n    \"a\": 1\n}"));
    QVERIFY(!hasCssClass(object, "invalid-input"));
    QCOMPARE(widget.value().dump(), std::string(R"({"o":{"a":1}})"));
  }

  void leavingAnEmptyObjectBoxChangesNothing() {
    MetadataWidget widget;
    // Leaves the box in the refused state first, so that clearing it afterwards has something to
    // undo.
    fill(widget, "o", MetadataType::object, "{a");
    leave(box(widget, 0));
    QVERIFY(refusal(widget).startsWith("Metadata 'o': not JSON: "));
    box(widget, 0)->clear();
    leave(box(widget, 0));
    // An empty box is valid and reads as null, so the earlier refusal must not linger.
    QCOMPARE(widget.value().dump(), std::string(R"({"o":null})"));
  }

  void typeBoxes() {
    MetadataTypeComboBox metadata;
    QStringList items;
    for (int i = 0; i < metadata.count(); ++i) items << metadata.itemText(i);
    QCOMPARE(items, QStringList({"string", "number", "boolean", "object"}));
    // The index follows the order of the items checked above, where "object" is the fourth.
    metadata.setCurrentIndex(3);
    QCOMPARE(metadata.currentType(), MetadataType::object);

    PathTypeComboBox path;
    QCOMPARE(path.currentText(), QString("Root"));
    QCOMPARE(path.currentType(), PathType::root);
    path.setCurrentText("Absolute");
    QCOMPARE(path.currentType(), PathType::absolute);
    path.setCurrentType(PathType::relative);
    QCOMPARE(path.currentText(), QString("Relative"));

    ContainerPreviewComboBox preview;
    items.clear();
    for (int i = 0; i < preview.count(); ++i) items << preview.itemText(i);
    QCOMPARE(items, QStringList({"-None-", "Type", "Tags", "Description", "Metadata", "Assets", "Scripts", "Notes"}));
    // "-None-" is an item of the list but no field, so the first entry reads as std::nullopt.
    QCOMPARE(preview.currentType(), std::nullopt);
    preview.setCurrentText("Assets");
    QCOMPARE(preview.currentType(), std::optional(ContainerFields::assets));
    // The way back: std::nullopt selects "-None-" again instead of leaving "Assets" in place.
    preview.setCurrentType(std::nullopt);
    QCOMPARE(preview.currentIndex(), 0);
  }
};

QTEST_MAIN(MetadataWidgetTest)
#include "metadata_widget_test.moc"
