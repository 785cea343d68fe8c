// The search form: what it reads for each kind of input, metadata that is
// not JSON, setting and clearing.
#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTextEdit>

#include "core/errors.hpp"
#include "core/json.hpp"
#include "desktop/components/search/resource_search_widget.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::core::Json;

namespace {

// Clicks the button as a user would instead of setting its checked state. The text must match in
// full, and a label that no button has ticks nothing and reports nothing, so a misspelt one shows
// only in the checks that follow.
void tick(QButtonGroup* group, const QString& text) {
  for (auto* button : group->buttons()) {
    if (button->text() == text) button->click();
  }
}

// Takes its list by value, so the caller's Json keeps its order. It is meant for a list only.
Json sorted(Json list) {
  std::sort(list.begin(), list.end());
  return list;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name. The settings scope is a member, so it lasts from before the first test
// until after the last.
class ResourceSearchWidgetTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // The two readings differ on an untouched form: value() keeps all four search keys and sets them
  // to null, while searchValue() leaves its search empty.
  void freshWidgetReadsNulls() {
    ResourceSearchWidget form;
    const Json value = form.value();
    QCOMPARE(value["search"], Json::parse(R"({"name": null, "type": null, "tags": null, "metadata": null})"));
    QVERIFY(value["resource_filter"].is_null());
    QVERIFY(form.searchValue().search.empty());
    QVERIFY(!form.searchValue().resource_filter);
  }

  // Each row fills one field and ticks at most one button. Where no button is ticked the group
  // stays at its default, which the expected entries show to be "contains".
  void readsEachField_data() {
    QTest::addColumn<QString>("field");  // name, type, tags or metadata
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("how");       // the button to tick; empty for none
    QTest::addColumn<QString>("expected");  // the search entry as JSON
    // Only the outer blanks go; the pattern characters in "run.*" are kept as typed.
    QTest::newRow("name trimmed") << "name"
                                  << "  run.*  "
                                  << ""
                                  << "\"run.*\"";
    QTest::newRow("type") << "type"
                          << "raw"
                          << ""
                          << "\"raw\"";
    // Blanks alone count as no input, so the entry is null and not an empty string.
    QTest::newRow("blank name") << "name"
                                << "   "
                                << ""
                                << "null";
    // Split at the commas and trimmed, " b, a , b" gives b, a and b; the second b is dropped,
    // which leaves two tags.
    QTest::newRow("tags equals, repeats dropped") << "tags"
                                                  << " b, a , b"
                                                  << "Equals"
                                                  << R"({"value": ["a", "b"], "how": "equals"})";
    QTest::newRow("tags contains") << "tags"
                                   << "x"
                                   << ""
                                   << R"({"value": ["x"], "how": "contains"})";
    QTest::newRow("metadata map contains") << "metadata"
                                           << R"({"x": 1})"
                                           << ""
                                           << R"({"value": {"x": 1}, "how": "contains"})";
    QTest::newRow("metadata map equals") << "metadata"
                                         << R"({"x": 1})"
                                         << "Equals"
                                         << R"({"value": {"x": 1}, "how": "equals"})";
    // For metadata the result depends on the kind of JSON as well as on the button: with Equals
    // ticked, a map gives "equals" but a list gives "keys_equals".
    QTest::newRow("metadata list equals is keys_equals") << "metadata"
                                                         << R"(["x", "y"])"
                                                         << "Equals"
                                                         << R"({"value": ["x", "y"], "how": "keys_equals"})";
    QTest::newRow("metadata list contains is keys_contains") << "metadata"
                                                             << R"(["x", "y"])"
                                                             << ""
                                                             << R"({"value": ["x", "y"], "how": "keys_contains"})";
    // The quotes are part of what is typed, since the box holds JSON. Only a list switches to the
    // keys form, so a text keeps the plain "equals".
    QTest::newRow("metadata text keeps equals") << "metadata"
                                                << "\"t\""
                                                << "Equals"
                                                << R"({"value": "t", "how": "equals"})";
    // Whitespace alone is not valid JSON, so this input has to read as null before any parsing
    // could raise an error.
    QTest::newRow("metadata blanks") << "metadata"
                                     << "  \n "
                                     << ""
                                     << "null";
  }
  void readsEachField() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, how);
    QFETCH(QString, expected);
    ResourceSearchWidget form;
    if (field == "name") form.nameField()->setText(text);
    if (field == "type") form.typeField()->setText(text);
    if (field == "tags") form.tagsField()->setText(text);
    if (field == "metadata") form.metadataBox()->setPlainText(text);
    // Only tags and metadata have buttons here. The choice falls to the metadata group for every
    // field but tags, so a row for name or type must leave "how" empty.
    if (!how.isEmpty()) tick(field == "tags" ? form.tagsSelect() : form.metadataSelect(), how);
    // The entry is a copy, so sorting its tags does not touch the form. A null entry has no list
    // to sort and is compared as it is.
    Json entry = form.value()["search"][field.toStdString()];
    // Tags come in any order.
    if (field == "tags" && entry.is_object()) entry["value"] = sorted(entry["value"]);
    // Comparing parsed values keeps the spacing and key order of the expected text out of the
    // result.
    QCOMPARE(entry, Json::parse(expected.toStdString()));
    // The matcher's form holds exactly the entries with a value.
    QCOMPARE(form.searchValue().search.size(), entry.is_null() ? std::size_t(0) : std::size_t(1));
  }

  // The expected column holds JSON text, which is why the strings carry quotes of their own while
  // the null for "All" has none.
  void resourceFilter_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all") << "All"
                         << "null";
    QTest::newRow("containers") << "Containers"
                                << "\"container\"";
    QTest::newRow("assets") << "Assets"
                            << "\"asset\"";
  }
  void resourceFilter() {
    QFETCH(QString, button);
    QFETCH(QString, expected);
    ResourceSearchWidget form;
    tick(form.resourceFilter(), button);
    QCOMPARE(form.value()["resource_filter"], Json::parse(expected.toStdString()));
  }

  // The caller gets an error naming the field, not a bare parse error.
  void metadataThatIsNotJsonNamesTheField() {
    ResourceSearchWidget form;
    // The key lacks its quotes and the value is absent, so no JSON parser that follows the
    // standard accepts this text.
    form.metadataBox()->setPlainText("{x: }");
    try {
      (void)form.value();
      // Reached only if value() returns normally, which would mean that the bad text was dropped
      // in silence.
      QFAIL("no error");
    } catch (const std::exception& error) {
      // The message has to open with the form's own words, and the next check rules out the JSON
      // library's exception name anywhere in it.
      QVERIFY2(QString(error.what()).startsWith("Metadata is not valid JSON"), error.what());
      QVERIFY2(!QString(error.what()).contains("json.exception"), error.what());
    }
  }

  // Tags and metadata can each be given in two shapes, as JSON values or as ready text; the two
  // calls below cover one shape each.
  void setValueFillsFields() {
    ResourceSearchWidget form;
    tick(form.tagsSelect(), "Equals");
    form.setValue(Json::parse(R"({"name": "n", "tags": ["a", "b"], "metadata": {"k": 1}})"));
    QCOMPARE(form.nameField()->text(), QString("n"));
    QCOMPARE(form.tagsField()->text(), QString("a, b"));
    // Parsed again before comparing, so the test does not fix how the map is laid out in the box.
    QCOMPARE(Json::parse(form.metadataBox()->toPlainText().toStdString()), Json::parse(R"({"k": 1})"));
    QCOMPARE(form.tagsSelect()->checkedId(), 1);  // buttons stay as they are
    // Texts go in unchanged: "k: 1" is not JSON, yet setting it raises no error, because parsing
    // waits until the form is read. The value has no "name", so that field must keep the "n" of
    // the first call.
    form.setValue(Json::parse(R"({"tags": "x, y", "metadata": "k: 1"})"));
    QCOMPARE(form.tagsField()->text(), QString("x, y"));
    QCOMPARE(form.metadataBox()->toPlainText(), QString("k: 1"));
    QCOMPARE(form.nameField()->text(), QString("n"));
  }

  void clearEmptiesAndTicksFirstButtons() {
    ResourceSearchWidget form;
    form.setValue(Json::parse(R"({"name": "n", "type": "t", "tags": "a", "metadata": "{}"})"));
    // All three groups are moved off their first button, so the checks after clear() cannot pass
    // merely because nothing had changed.
    tick(form.tagsSelect(), "Equals");
    tick(form.metadataSelect(), "Equals");
    tick(form.resourceFilter(), "Assets");
    form.clear();
    QVERIFY(form.nameField()->text().isEmpty());
    QVERIFY(form.typeField()->text().isEmpty());
    QVERIFY(form.tagsField()->text().isEmpty());
    QVERIFY(form.metadataBox()->toPlainText().isEmpty());
    QCOMPARE(form.tagsSelect()->checkedButton()->text(), QString("Contains"));
    QCOMPARE(form.metadataSelect()->checkedButton()->text(), QString("Contains"));
    QCOMPARE(form.resourceFilter()->checkedButton()->text(), QString("All"));
  }
};

// The form is a widget and needs the application object this macro creates. The moc file is
// included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(ResourceSearchWidgetTest)
#include "resource_search_widget_test.moc"
