// The preferences: defaults on a fresh store, what Submit writes and reads
// back, Cancel, and the older boolean move choice.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "desktop/components/selectors/file_selector_widget.hpp"
#include "desktop/lib/desktop_settings.hpp"
#include "desktop/settings/settings_dialog.hpp"
#include "desktop/settings/settings_widget.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::core::Json;

namespace {

// The value expected from an untouched form. The move choice is the string "false", not a boolean,
// because it has a third state, "copy".
const Json kDefaults = Json::parse(R"({
  "username": "",
  "project/open_previous": true,
  "project/move_assets": "false",
  "project/folder_name_field": "name",
  "project/rename_folder": true,
  "project/delete_on_tree_exclude": false,
  "project/indent_metadata_object": true,
  "project/show_inherited_metadata": false,
  "analysis/executables/terminal": "",
  "analysis/executables/python": "",
  "analysis/warm": false
})");

}  // namespace

// Each test works on the real dialog or widget and checks the outcome through QSettings or a
// second dialog, so a value must survive the store and not just the form.
class SettingsDialogTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // Qt Test calls this before every test function and every data row, so each starts from an empty
  // store whatever ran before it.
  void init() { QSettings().clear(); }

  void freshStoreShowsTheDefaults() {
    const auto dialog = settings_dialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Dorv Desktop | Preferences"));
    // Read without showing the dialog, so no window manager has had a chance to move or resize it.
    QCOMPARE(dialog->geometry(), QRect(100, 100, 600, 400));
    auto* widget = dialog->form<SettingsWidget>();
    QCOMPARE(widget->value(), kDefaults);
    QCOMPARE(widget->ctrl<QComboBox>("project/move_assets")->currentText(), QStringLiteral("Do not move Asset file"));
    QCOMPARE(widget->ctrl<QComboBox>("project/folder_name_field")->currentText(), QStringLiteral("Name"));
    // Keys in the widget's order.
    QStringList keys;
    // The local variable is needed: items() only refers to the object, and a temporary from
    // value() could be gone before the loop body runs.
    const Json value = widget->value();
    for (const auto& [key, entry] : value.items()) keys << QString::fromStdString(key);
    QCOMPARE(keys.first(), QStringLiteral("username"));
    QCOMPARE(keys.last(), QStringLiteral("analysis/warm"));
  }

  void submittingTheUntouchedDialogWritesEveryKey() {
    const auto dialog = settings_dialog();
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QSettings store;
    // One key for each entry of kDefaults, empty strings included. The count also backs the false
    // check below, since toBool() gives false for a missing key too.
    QCOMPARE(store.allKeys().size(), 11);
    QCOMPARE(store.value("project/move_assets").toString(), QStringLiteral("false"));
    QCOMPARE(store.value("project/open_previous").toBool(), true);
    QCOMPARE(store.value("project/delete_on_tree_exclude").toBool(), false);
    // A new dialog reads the store just written, which shows that the stored forms turn back into
    // the same values.
    QCOMPARE(settings_dialog()->value(), kDefaults);
  }

  void changesRoundTripAndNamesAreTrimmed() {
    {
      // The block ends the first dialog's life before the store is read, so nothing below can come
      // from its widgets.
      const auto dialog = settings_dialog();
      auto* widget = dialog->form<SettingsWidget>();
      widget->ctrl<QLineEdit>("username")->setText(QStringLiteral("  Ada  "));
      widget->ctrl<QCheckBox>("project/open_previous")->setChecked(false);
      // The choices are set by position here and checked by stored name below: index 2 must come
      // out as "copy", and index 1 of the folder name field as "type".
      widget->ctrl<QComboBox>("project/move_assets")->setCurrentIndex(2);
      widget->ctrl<QComboBox>("project/folder_name_field")->setCurrentIndex(1);
      widget->ctrl<QCheckBox>("project/show_inherited_metadata")->setChecked(true);
      widget->ctrl<QCheckBox>("analysis/warm")->setChecked(true);
      widget->show();
      // Typed key by key, so the text passes through the field's own input handling. The trailing
      // space must be gone from the stored path, as the spaces around "  Ada  " must be from the
      // name.
      QTest::keyClicks(widget->ctrl<FileSelectorWidget>("analysis/executables/python")->pathField(),
                       QStringLiteral("/usr/bin/python3 "));
      QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    }
    QSettings store;
    QCOMPARE(store.value("username").toString(), QStringLiteral("Ada"));
    QCOMPARE(store.value("project/move_assets").toString(), QStringLiteral("copy"));
    QCOMPARE(store.value("project/folder_name_field").toString(), QStringLiteral("type"));
    QCOMPARE(store.value("analysis/executables/python").toString(), QStringLiteral("/usr/bin/python3"));
    QCOMPARE(store.value("analysis/warm").toBool(), true);
    // The same stored string read through the typed loader, which must agree with the form on what
    // "copy" means.
    QCOMPARE(DesktopSettings::load().move_assets, dorv::controller::MoveAssetFile::copy);

    const auto again = settings_dialog();
    // Starts from the defaults and replaces the seven changed entries, so the comparison also
    // catches a change to the four left alone.
    Json expected = kDefaults;
    expected["username"] = "Ada";
    expected["project/open_previous"] = false;
    expected["project/move_assets"] = "copy";
    expected["project/folder_name_field"] = "type";
    expected["project/show_inherited_metadata"] = true;
    expected["analysis/executables/python"] = "/usr/bin/python3";
    expected["analysis/warm"] = true;
    QCOMPARE(again->value(), expected);
    QCOMPARE(again->form<SettingsWidget>()->ctrl<QComboBox>("project/folder_name_field")->currentText(),
             QStringLiteral("Type"));
  }

  void cancellingWritesNothing() {
    const auto dialog = settings_dialog();
    dialog->form<SettingsWidget>()->ctrl<QLineEdit>("username")->setText(QStringLiteral("Ada"));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // The store was empty at the start, so a single key of whatever name would show that Cancel
    // had written something.
    QVERIFY(QSettings().allKeys().isEmpty());
  }

  // Rows pair a stored value with the text the box must show. Booleans and strings are both
  // covered, as the store may hold either.
  void theOlderBooleanMoveChoiceIsRead_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("boolean true") << QVariant(true) << "Move Asset file";
    QTest::newRow("boolean false") << QVariant(false) << "Do not move Asset file";
    QTest::newRow("member move") << QVariant(QStringLiteral("move")) << "Move Asset file";
    QTest::newRow("member copy") << QVariant(QStringLiteral("copy")) << "Copy Asset file";
    // An unknown string is shown as the copy choice, not as the default "Do not move Asset file"
    // that an empty store gives.
    QTest::newRow("neither") << QVariant(QStringLiteral("sideways")) << "Copy Asset file";
  }
  void theOlderBooleanMoveChoiceIsRead() {
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    // Stored before the widget is built, because the check reads the box straight after
    // construction with no separate load step.
    QSettings().setValue("project/move_assets", stored);
    SettingsWidget widget;
    QCOMPARE(widget.ctrl<QComboBox>("project/move_assets")->currentText(), shown);
  }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(SettingsDialogTest)
#include "settings_dialog_test.moc"
