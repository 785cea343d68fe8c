// The properties editor: which page a resource shows, what the page is
// filled with, and what Save writes and says.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <vector>

#include "desktop/components/metadata/metadata_widget.hpp"
#include "desktop/components/properties_editor/dorv_properties_editor.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/components/resource_forms/dorv_note.hpp"
#include "desktop/components/resource_forms/dorv_scripts.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/components/selectors/scripts_widget.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::MoveAssetFile;
using dorv::core::Json;

namespace {

// A file that cannot be opened gives a JSON null, so a later look at "type" cannot match the
// expected string and the test fails instead of passing by accident. Text that is no valid JSON
// makes parse throw.
Json read_json(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return nullptr;
  return Json::parse(in.readAll().toStdString());
}

// Holds one editor over a freshly written project. The settings scope and the folder are declared
// before the editor, so they exist when it is built and are destroyed after it. The message
// handler captures this, so a Fixture has to stay where it was constructed.
struct Fixture {
  testing::SettingsScope settings;
  testing::TempFolder project;
  DorvPropertiesEditor editor;
  std::vector<Message> messages;

  // The files are written before setRoot, so the project is complete when the editor first hears
  // of it. The message signal is connected last, so messages holds what came after construction.
  // Without a root the editor has nothing to shorten paths against, which the save messages depend
  // on.
  explicit Fixture(bool with_root = true) {
    project.write("_container.json", R"({"name": "root"})");
    project.write("site/_container.json",
                  R"({"name": "site", "type": "plot", "tags": ["a", "b"], "metadata": {"depth": 3, "note": null}})");
    // The entry names the scripts/a.py written below. The scripts row of saveMessages expects this
    // same entry back after a save, so the two texts must change together.
    project.write("site/_scripts.json", R"([{"script": "root:/scripts/a.py", "priority": 1, "autorun": true}])");
    project.write("site/_notes/day.md", "Rain all day.");
    project.write("site/readings/_asset.json", R"({"name": "readings", "file": "r.csv"})");
    project.write("site/readings/r.csv", "a\n");
    // The .keep file is there just to make the folder exist. Without a _container.json or
    // _asset.json in it, "plain" has to select the empty page.
    project.write("plain/.keep", "");
    project.write("scripts/a.py", "");
    if (with_root) editor.setRoot(project.path());
    QObject::connect(&editor, &DorvPropertiesEditor::message, [this](const Message& m) { messages.push_back(m); });
  }

  QString path(const QString& relative) const { return project.file(relative); }
  // Gives the texts alone, in the order they were sent. Comparing the whole list checks both the
  // wording and that no further message came; the type of a message is checked separately.
  QStringList texts() const {
    QStringList out;
    for (const auto& m : messages) out << m.message;
    return out;
  }
};

}  // namespace

// Apart from the first test, each test builds its own Fixture, so edits and renames on disk cannot
// reach the next one. The usual path is setResource to fill a page, changes to that page's
// widgets, a click on saveButton, then checks on the collected messages and on the files. Qt Test
// runs a slot once per row of the slot with the same name plus "_data".
class PropertiesEditorTest : public QObject {
  Q_OBJECT

 private slots:
  // Uses no Fixture, so the editor has neither a root nor a resource. The page stack and the
  // heading stack share one numbering, which is why the same constant is compared with both.
  void newPanelShowsNoResource() {
    testing::SettingsScope settings;
    DorvPropertiesEditor editor;
    QCOMPARE(editor.pages()->currentIndex(), int(DorvPropertiesEditor::no_resource));
    QCOMPARE(editor.headings()->currentIndex(), int(DorvPropertiesEditor::no_resource));
    QCOMPARE(editor.heading(), QString());
    QCOMPARE(qobject_cast<QLabel*>(editor.pages()->currentWidget())->text(), QString("No Resource"));
  }

  void pages_data() {
    QTest::addColumn<QString>("resource");
    // The page is kept as an int because currentIndex() returns one and QCOMPARE wants the same
    // type on both sides.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("heading");
    QTest::newRow("Container folder") << "site" << int(DorvPropertiesEditor::container_page) << "Container";
    QTest::newRow("Container file") << "site/_container.json" << int(DorvPropertiesEditor::container_page)
                                    << "Container";
    QTest::newRow("Asset folder") << "site/readings" << int(DorvPropertiesEditor::asset_page) << "Asset";
    QTest::newRow("scripts file") << "site/_scripts.json" << int(DorvPropertiesEditor::scripts_page) << "Scripts";
    QTest::newRow("notes folder") << "site/_notes" << int(DorvPropertiesEditor::notes_page) << "Notes";
    QTest::newRow("note file") << "site/_notes/day.md" << int(DorvPropertiesEditor::note_page) << "Note";
    QTest::newRow("plain folder") << "plain" << int(DorvPropertiesEditor::no_resource) << "";
    // Selecting the data file itself shows nothing, although it belongs to the readings Asset; the
    // Asset page is reached through the folder.
    QTest::newRow("data file") << "site/readings/r.csv" << int(DorvPropertiesEditor::no_resource) << "";
  }

  void pages() {
    QFETCH(QString, resource);
    QFETCH(int, page);
    QFETCH(QString, heading);
    Fixture f;
    f.editor.setResource(f.path(resource));
    QCOMPARE(f.editor.pages()->currentIndex(), page);
    QCOMPARE(f.editor.headings()->currentIndex(), page);
    QCOMPARE(f.editor.heading(), heading);
    // This holds for the two no_resource rows as well: a path without a page is no error and must
    // stay silent.
    QVERIFY2(f.messages.empty(), qPrintable(f.texts().join("; ")));
  }

  // One editor visits four kinds in turn, so this also covers moving between pages. The container
  // pointer is kept because its page is looked at again after the last switch.
  void pagesAreFilledFromTheFiles() {
    Fixture f;
    f.editor.setResource(f.path("site"));
    auto* container = f.editor.containerPage();
    QCOMPARE(container->nameField()->text(), QString("site"));
    QCOMPARE(container->typeField()->text(), QString("plot"));
    QCOMPARE(container->tagsField()->text(), QString("a, b"));
    // The stored null entry is shown and reads back as null.
    QCOMPARE(container->metadataWidget()->rows().size(), std::size_t(2));
    // Numbers in Json compare by value, so depth passes whether the widget gives back 3 or 3.0.
    // The null has to come back as an entry, not be dropped.
    QCOMPARE(container->metadataWidget()->value(), (Json{{"depth", 3}, {"note", nullptr}}));

    f.editor.setResource(f.path("site/readings"));
    QCOMPARE(f.editor.assetPage()->nameField()->text(), QString("readings"));
    // The file is shown as stored, relative to the Asset folder, and not expanded to a full path.
    QCOMPARE(f.editor.assetPage()->fileWidget()->file(), std::optional<QString>("r.csv"));

    f.editor.setResource(f.path("site/_scripts.json"));
    QCOMPARE(f.editor.scriptsPage()->scriptsWidget()->rows().size(), std::size_t(1));

    f.editor.setResource(f.path("site/_notes/day.md"));
    QCOMPARE(f.editor.notePage()->title(), QString("day.md"));
    QCOMPARE(f.editor.notePage()->contentBox()->toPlainText(), QString("Rain all day."));
    QVERIFY(!f.editor.notePage()->createdLabel()->text().isEmpty());

    // Switching kinds leaves the other pages as they were.
    QCOMPARE(container->nameField()->text(), QString("site"));
    QVERIFY2(f.messages.empty(), qPrintable(f.texts().join("; ")));
  }

  void unreadableFilesBecomeMessages() {
    Fixture f;
    // The length is given because the bytes contain a zero: 3 escaped bytes and the 6 characters
    // of " bytes" make 9. Without it QByteArray would stop after the first two. The byte 0xff
    // cannot occur in UTF-8, so this is no readable text.
    f.project.write("site/_notes/bad.md", QByteArray("\xff\xfe\x00 bytes", 9));
    f.editor.setResource(f.path("site/_notes/bad.md"));
    QCOMPARE(f.texts(), QStringList{"Can not open note."});
    // A note that fails to open is not kept as the current resource, so a later Save has no
    // half-read note to write.
    QCOMPARE(f.editor.resource(), std::nullopt);
    QCOMPARE(f.editor.pages()->currentIndex(), int(DorvPropertiesEditor::no_resource));

    // Metadata that is no object cannot be shown; the failure does not escape.
    f.messages.clear();
    f.project.write("odd/_container.json", R"({"name": "odd", "metadata": "text"})");
    f.editor.setResource(f.path("odd"));
    // Unlike the bad note, the page still changes to Container: the kind is settled even though
    // filling the page fails.
    QCOMPARE(f.editor.heading(), QString("Container"));
    QCOMPARE(f.messages.size(), std::size_t(1));
    QCOMPARE(f.messages.front().type, MessageType::error);
    QVERIFY2(f.texts().front().contains("odd"), qPrintable(f.texts().front()));
  }

  void saveMessages_data() {
    QTest::addColumn<bool>("with_root");
    QTest::addColumn<QString>("resource");
    // The expected name in the message. It is relative to the root when there is one; an empty
    // value stands for the full path, which is known only once the Fixture has made its folder.
    QTest::addColumn<QString>("shown");
    QTest::newRow("Container, root") << true << "site"
                                     << "site";
    QTest::newRow("Container, no root") << false << "site"
                                        << "";
    // Relative to itself the root would have no useful name, so its full path is expected. The "."
    // is a marker that the test replaces with the project path.
    QTest::newRow("the root") << true << "." << QString();
    QTest::newRow("Asset, root") << true << "site/readings"
                                 << "site/readings";
    QTest::newRow("note, root") << true << "site/_notes/day.md"
                                << "site/_notes/day.md";
    QTest::newRow("scripts, root") << true << "site/_scripts.json"
                                   << "site/_scripts.json";
  }

  void saveMessages() {
    QFETCH(bool, with_root);
    QFETCH(QString, resource);
    QFETCH(QString, shown);
    Fixture f(with_root);
    const QString path = resource == "." ? f.project.path() : f.path(resource);
    // For "site" with a root, shown stays "site" and the message is "site saved."; without a root
    // it becomes the full path of the site folder.
    if (shown.isEmpty()) shown = path;
    f.editor.setResource(path);
    // The edits must follow setResource, which fills the page from disk and would overwrite them.
    // Three pages are edited whatever the row, and the checks below look at the file belonging to
    // the row's resource.
    f.editor.containerPage()->typeField()->setText("field");
    f.editor.assetPage()->typeField()->setText("table");
    f.editor.notePage()->contentBox()->setPlainText("Sun.");
    // With renaming off the folders keep their names, so the expected message and the paths read
    // below stay valid.
    f.editor.assetPage()->renameBox()->setChecked(false);
    f.editor.containerPage()->renameBox()->setChecked(false);
    QTest::mouseClick(f.editor.saveButton(), Qt::LeftButton);
    QCOMPARE(f.texts(), QStringList{shown + " saved."});
    QCOMPARE(f.messages.front().type, MessageType::success);

    if (resource == "site") QCOMPARE(read_json(f.path("site/_container.json"))["type"], Json("field"));
    if (resource == "site/readings") {
      const Json asset = read_json(f.path("site/readings/_asset.json"));
      QCOMPARE(asset["type"], Json("table"));
      // Only the type was edited; the file entry must survive the save.
      QCOMPARE(asset["file"], Json("r.csv"));
    }
    if (resource.endsWith("day.md")) QCOMPARE(f.project.read("site/_notes/day.md"), QByteArray("Sun."));
    // Nothing was edited on the scripts page, so saving must give back the same data. Parsed
    // values are compared, which leaves spacing and key order free.
    if (resource.endsWith("_scripts.json"))
      QCOMPARE(read_json(f.path("site/_scripts.json")),
               Json::parse(R"([{"script": "root:/scripts/a.py", "priority": 1, "autorun": true}])"));
  }

  void saveFailures() {
    Fixture f;
    f.editor.setResource(f.path("site/readings"));
    // With r.csv removed and gone.csv never written, the requested move has no source file, so the
    // save has to fail.
    QFile::remove(f.path("site/readings/r.csv"));
    f.editor.assetPage()->fileWidget()->setMoveFile(MoveAssetFile::move);
    f.editor.assetPage()->fileWidget()->setFile(f.path("gone.csv"));
    // Has to stand before the click that logs the warning. Qt Test also fails the test if the
    // expected warning never comes, so this checks the logging too. The brackets are escaped to
    // match literally.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[properties_editor#save_changes\\]"));
    QTest::mouseClick(f.editor.saveButton(), Qt::LeftButton);
    QCOMPARE(f.messages.size(), std::size_t(1));
    QCOMPARE(f.messages.front().type, MessageType::error);
    QVERIFY2(f.texts().front().startsWith("Error when saving site/readings: "), qPrintable(f.texts().front()));

    // Nothing to save on the "No Resource" and "Notes" pages: said, not done.
    for (const QString& resource : {QString(), f.path("site/_notes")}) {
      f.messages.clear();
      f.editor.setResource(resource.isEmpty() ? std::nullopt : std::optional<QString>(resource));
      QTest::mouseClick(f.editor.saveButton(), Qt::LeftButton);
      QCOMPARE(f.messages.size(), std::size_t(1));
      QCOMPARE(f.messages.front().type, MessageType::info);
    }
    // The listing shows that Save on the notes folder created no file beside day.md.
    QCOMPARE(QDir(f.path("site/_notes")).entryList(QDir::Files), QStringList{"day.md"});
  }

  // The file was broken on disk after the editor read it: the save re-reads
  // it, refuses, says why in words naming the file, and leaves it as it is.
  void aFileBrokenSinceItWasReadIsSaidInWords() {
    Fixture f;
    f.editor.setResource(f.path("site"));
    // The order matters: the editor reads the valid file, a field is changed, and only then is the
    // file broken. Breaking it earlier would test loading instead of saving.
    f.editor.containerPage()->typeField()->setText("field");
    f.project.write("site/_container.json", R"({"name": x)");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[properties_editor#save_changes\\]"));
    QTest::mouseClick(f.editor.saveButton(), Qt::LeftButton);
    QCOMPARE(f.messages.size(), std::size_t(1));
    const QString text = f.texts().front();
    QVERIFY2(!text.contains("json.exception") && !text.contains("parse error"), qPrintable(text));
    QVERIFY2(text.startsWith("Error when saving site: "), qPrintable(text));
    // In {"name": x the brace is column 1, the quoted key takes columns 2 to 7, the colon 8 and
    // the space 9, so the unexpected x is at column 10.
    QVERIFY2(text.contains("_container.json: ") && text.contains("(line 1, column 10)"), qPrintable(text));
    QCOMPARE(f.project.read("site/_container.json"), QByteArray(R"({"name": x)"));
  }

  void renamingSaveFollowsTheFolder() {
    Fixture f;
    // Old and new path are appended as a pair, so the two entries expected below also prove that
    // the signal came once.
    QStringList renamed;
    connect(&f.editor, &DorvPropertiesEditor::resourceRenamed, this,
            [&](const QString& from, const QString& to) { renamed << from << to; });
    f.editor.setResource(f.path("site"));
    f.editor.containerPage()->nameField()->setText("North");
    f.editor.containerPage()->renameBox()->setChecked(true);
    QTest::mouseClick(f.editor.saveButton(), Qt::LeftButton);
    QCOMPARE(f.texts(), QStringList{"North saved."});
    QVERIFY(QFileInfo::exists(f.path("North/_container.json")));
    // The editor has to take over the new path itself. If it still held "site", the next save
    // would aim at the old name.
    QCOMPARE(f.editor.resource(), std::optional<QString>(f.path("North")));
    QCOMPARE(renamed, (QStringList{f.path("site"), f.path("North")}));
    // A second save writes to the new folder.
    f.editor.containerPage()->typeField()->setText("again");
    QTest::mouseClick(f.editor.saveButton(), Qt::LeftButton);
    // The messages were not cleared, so the second save is the last entry of two.
    QCOMPARE(f.texts().last(), QString("North saved."));
    QCOMPARE(read_json(f.path("North/_container.json"))["type"], Json("again"));
  }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(PropertiesEditorTest)
#include "properties_editor_test.moc"
