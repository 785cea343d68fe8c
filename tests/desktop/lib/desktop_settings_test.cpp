// The typed preferences: defaults on a fresh store, the older stored forms
// that still load, what a save writes and the keys it leaves alone.
#include <QSettings>
#include <QTest>
#include <QVariant>

#include "desktop/lib/desktop_settings.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::FolderNameField;
using dorv::controller::MoveAssetFile;

// Writes raw values into QSettings and checks what the typed settings make of them, then goes the
// other way and reads the raw store after a save. The store is emptied before each test, so a load
// sees only what that test put there. Loading never fails on a value it does not know: it falls
// back to a member. Saving covers just the preferences and must leave other keys as they were.
class DesktopSettingsTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // QTest calls this before every test function and again before every data row, so no row sees
  // the value stored by the one before.
  void init() { QSettings().clear(); }

  void freshStoreGivesTheDefaults() {
    const DesktopSettings loaded = DesktopSettings::load();
    QCOMPARE(loaded.username, QString());
    QVERIFY(loaded.open_previous);
    QVERIFY(!loaded.move_assets);  // each caller says what "never chosen" means
    QCOMPARE(loaded.folder_name_field, FolderNameField::name);
    QVERIFY(loaded.rename_folder);
    QVERIFY(!loaded.delete_on_tree_exclude);
    QVERIFY(loaded.indent_metadata_object);
    QVERIFY(!loaded.show_inherited_metadata);
    QVERIFY(!loaded.warm);
    QCOMPARE(loaded.last_root, QString());
  }

  void olderStoredFormsLoad_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    // A plain int, because the rows cover two different enums; the test picks the member to
    // compare by the key.
    QTest::addColumn<int>("member");
    const QString move = DesktopSettings::move_assets_key;
    const QString field = DesktopSettings::folder_name_field_key;
    QTest::newRow("move: boolean true") << move << QVariant(true) << int(MoveAssetFile::move);
    QTest::newRow("move: boolean false") << move << QVariant(false) << int(MoveAssetFile::false_);
    QTest::newRow("move: member name") << move << QVariant("copy") << int(MoveAssetFile::copy);
    // Text that names no member falls back to copy, whereas a missing key leaves move_assets
    // empty.
    QTest::newRow("move: unknown text") << move << QVariant("sideways") << int(MoveAssetFile::copy);
    QTest::newRow("field: member name") << field << QVariant("type") << int(FolderNameField::type);
    QTest::newRow("field: member number") << field << QVariant(1) << int(FolderNameField::type);
    QTest::newRow("field: padded name") << field << QVariant(" type ") << int(FolderNameField::type);
    // A number outside the enum gives the same default as a fresh store.
    QTest::newRow("field: no member") << field << QVariant(7) << int(FolderNameField::name);
    QTest::newRow("field: unknown text") << field << QVariant("title") << int(FolderNameField::name);
  }
  void olderStoredFormsLoad() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, member);
    QSettings().setValue(key, stored);
    const DesktopSettings loaded = DesktopSettings::load();
    if (key == DesktopSettings::move_assets_key) {
      // Leaves the function when the optional is empty, so the dereference below always has a
      // value.
      QVERIFY(loaded.move_assets);
      QCOMPARE(int(*loaded.move_assets), member);
    } else {
      QCOMPARE(int(loaded.folder_name_field), member);
    }
  }

  void savingThePreferencesWritesMemberNamesAndKeepsOtherKeys() {
    // These three keys must survive the save, two of them although the struct holds fields for
    // them.
    QSettings().setValue(DesktopSettings::last_root_key, "/projects/a");
    QSettings().setValue(DesktopSettings::keep_going_key, true);
    QSettings().setValue("window/geometry", "kept");
    DesktopSettings changed = DesktopSettings::load();
    changed.username = "Ada";
    changed.move_assets = MoveAssetFile::copy;
    changed.folder_name_field = FolderNameField::type;
    changed.rename_folder = false;
    changed.last_root = "/elsewhere";  // not a preference the window shows
    // Differs from the stored true on purpose: if the save wrote this field, the check on the raw
    // key below would fail.
    changed.keep_going = false;
    changed.save_preferences();

    // Reads the raw store first, as a load would accept older forms too and so could not show
    // which form was written.
    QSettings store;
    QCOMPARE(store.value(DesktopSettings::move_assets_key).toString(), QString("copy"));
    QCOMPARE(store.value(DesktopSettings::folder_name_field_key).toString(), QString("type"));
    // The default is true, so false can only come from the save.
    QCOMPARE(store.value(DesktopSettings::rename_folder_key).toBool(), false);
    QCOMPARE(store.value(DesktopSettings::last_root_key).toString(), QString("/projects/a"));
    QCOMPARE(store.value(DesktopSettings::keep_going_key).toBool(), true);
    QCOMPARE(store.value("window/geometry").toString(), QString("kept"));

    const DesktopSettings again = DesktopSettings::load();
    QCOMPARE(again.username, QString("Ada"));
    QCOMPARE(again.move_assets, MoveAssetFile::copy);
    QCOMPARE(again.folder_name_field, FolderNameField::type);
    QVERIFY(!again.rename_folder);
  }

  void renameChoiceFollowsTheBoxAndTheFolderNameField() {
    // Built without load(), so it starts from the struct's own defaults and not from the store.
    DesktopSettings settings;
    QVERIFY(!settings.rename_choice(false).field());
    QCOMPARE(settings.rename_choice(true).field(), FolderNameField::name);
    settings.folder_name_field = FolderNameField::type;
    QCOMPARE(settings.rename_choice(true).field(), FolderNameField::type);
    // An unticked box wins over the chosen field: no field is given, whatever folder_name_field
    // says.
    QVERIFY(!settings.rename_choice(false).field());
  }
};

QTEST_MAIN(DesktopSettingsTest)
#include "desktop_settings_test.moc"
