// Saves through the whole window on a copy of the demo, checked on disk: a
// form that was never filled writes nothing, a save keeps every key its form
// does not show and renames a folder only for a changed name, folder names
// made from names stay in the project, and a move that cannot happen changes
// nothing.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <set>

#include "core/json.hpp"
#include "desktop/components/file_tree/dorv_file_tree.hpp"
#include "desktop/components/messages/message_dialog.hpp"
#include "desktop/components/messages/message_list.hpp"
#include "desktop/components/metadata/metadata_widget.hpp"
#include "desktop/components/metadata/type_boxes.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/properties_editor/dorv_properties_editor.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/interface/dorv_desktop_interface.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::MoveAssetFile;
using dorv::core::Json;

namespace {

Json read_json(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return nullptr;
  return Json::parse(in.readAll().toStdString());
}

QByteArray read(const QString& file) {
  QFile in(file);
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void write(const QString& file, const QByteArray& text) {
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(file));
  out.write(text);
}

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, unused] : object.items()) keys.push_back(key);
  return keys;
}

// "type: text" of every message in the messages window, oldest first.
QStringList shown_messages(const DorvDesktopInterface& interface) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList out;
  QString type;
  for (const QLabel* label : interface.messages()->list()->findChildren<QLabel*>()) {
    if (label->property("message_type").isValid()) {
      type = label->property("message_type").toString();
    } else if (!label->text().isEmpty()) {
      out << type + ": " + label->text();
    }
  }
  return out;
}

// The main window on a fresh copy of the demo.
struct Demo {
  testing::SettingsScope settings;
  testing::TempFolder scratch;
  QString root;
  QMainWindow window;
  DorvDesktopInterface* interface = nullptr;

  // `prepare` changes the copy before the window opens.
  explicit Demo(const std::function<void(const QString& root)>& prepare = {}) {
    root = scratch.file("demo");
    if (!scratch.copy(QStringLiteral(DORV_SOURCE_DIR "/examples/demo"), "demo")) qFatal("cannot copy the demo");
    if (prepare) prepare(root);
    interface = new DorvDesktopInterface(&window, "resources/base", false, {}, root);
    testing::wait_until_read(*interface->project()->document());
    window.setCentralWidget(interface);
    window.resize(1200, 800);
    window.show();
    interface->tabs()->setCurrentIndex(1);
  }

  QString path(const QString& relative) const { return relative.isEmpty() ? root : root + "/" + relative; }
  DorvPropertiesEditor* editor() const { return interface->propertiesEditor(); }

  // Shows a folder in the properties editor through the file tree.
  bool show(const QString& relative) {
    if (relative.isEmpty()) {
      interface->fileTree()->selectionModel()->clearSelection();  // nothing selected stands for the root
    } else {
      interface->fileTree()->selectPath(path(relative));
    }
    return editor()->resource() == std::optional<QString>(path(relative));
  }

  void save() { QTest::mouseClick(editor()->saveButton(), Qt::LeftButton); }

  ContainerNode* node(const QString& relative) const {
    testing::wait_until_read(*interface->project()->document());
    const auto& states = interface->project()->tree()->states();
    auto found = states.find(path(relative));
    return found == states.end() ? nullptr : qobject_cast<ContainerNode*>(found->second.widget.data());
  }

  // The Containers the Project tab draws and those `dorv tree` lists.
  std::set<QString> drawn() const {
    testing::wait_until_read(*interface->project()->document());
    std::set<QString> out;
    for (const auto& [id, state] : interface->project()->tree()->states()) out.insert(id);
    return out;
  }
  static std::set<QString> listed(const QString& root) {
    QProcess dorv;
    dorv.start(QStringLiteral(DORV_PROGRAM), {"tree", "-r", root, "--json"});
    if (!dorv.waitForFinished(60000) || dorv.exitCode() != 0)
      qFatal("dorv tree: %s", dorv.readAllStandardError().data());
    std::set<QString> out;
    const QByteArray printed = dorv.readAllStandardOutput();
    const Json tree = Json::parse(printed.toStdString());
    for (const Json& container : tree.at("containers"))
      out.insert(QString::fromStdString(container.at("_id").get<std::string>()));
    return out;
  }
};

// Root writes through any mode: a refused write needs another user. As root,
// the project is handed to nobody and the effective user is nobody while
// this lives; otherwise the modes alone refuse.
class AsProjectOwner {
 public:
  explicit AsProjectOwner(const QString& scratch, const QString& project) {
    if (::geteuid() != 0) return;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return;
    uid_ = nobody->pw_uid;
    gid_ = nobody->pw_gid;
    // The scratch folder is the user's own (0700): nobody must pass through it.
    ::chmod(scratch.toLocal8Bit().constData(), 0755);
    const std::function<void(const QString&)> hand_over = [&](const QString& path) {
      ::lchown(path.toLocal8Bit().constData(), uid_, gid_);
      if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink()) return;
      for (const QString& name : QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        hand_over(path + "/" + name);
    };
    hand_over(project);
  }
  bool possible() const { return ::geteuid() != 0 || uid_ != 0; }
  // Runs `action` as the project's owner.
  void run(const std::function<void()>& action) const {
    const bool switched = ::geteuid() == 0 && ::setegid(gid_) == 0 && ::seteuid(uid_) == 0;
    action();
    if (switched && (::seteuid(0) != 0 || ::setegid(0) != 0)) qFatal("cannot become root again");
  }

 private:
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

const QByteArray root_file_cut_short = R"({ "name": "Demo study", "type": "study", )";

}  // namespace

class DemoSavesTest : public QObject {
  Q_OBJECT

 private slots:
  // A root file cut short: Save writes nothing until the file is repaired
  // and the project re-read, and then writes what the file holds.
  void aFormNeverFilledSavesNothing() {
    QByteArray intact;
    Demo demo([&](const QString& root) {
      intact = read(root + "/_container.json");
      write(root + "/_container.json", root_file_cut_short);
    });
    DorvPropertiesEditor* editor = demo.editor();
    QCOMPARE(editor->resource(), std::optional<QString>(demo.root));
    QVERIFY(!editor->filled());
    // One message for the broken file, in words, however many views show it.
    int about_the_file = 0;
    for (const QString& text : shown_messages(*demo.interface)) {
      if (text.contains("_container.json")) ++about_the_file;
      QVERIFY2(!text.contains("json.exception"), qPrintable(text));
    }
    QCOMPARE(about_the_file, 1);
    demo.save();
    QCOMPARE(read(demo.path("_container.json")), root_file_cut_short);
    QVERIFY(shown_messages(*demo.interface).last().startsWith("info: Nothing saved: the form of "));

    write(demo.path("_container.json"), intact);
    QTest::mouseClick(demo.interface->project()->refreshButton(), Qt::LeftButton);
    QVERIFY(testing::wait_until_read(*demo.interface->project()->document()));
    QCOMPARE(editor->containerPage()->nameField()->text(), QString("Demo study"));
    editor->containerPage()->descriptionBox()->setPlainText("Repaired");
    demo.save();
    Json expected = Json::parse(intact.toStdString());
    expected["description"] = "Repaired";
    QCOMPARE(read_json(demo.path("_container.json")), expected);
  }

  // Only the description changes, with "Rename folder" ticked as the
  // preference leaves it: every other key stays, in its place, and no
  // folder is renamed. Through the properties editor, a node's edit dialog
  // and an Asset's dialog.
  void aSaveKeepsWhatItsFormDoesNotShow() {
    Demo demo;
    const QStringList containers{"site-south/day-1", "site-north", ""};
    for (const QString& relative : containers) {
      const QString file = demo.path(relative) + "/_container.json";
      const Json before = read_json(file);
      QVERIFY(demo.show(relative));
      QVERIFY(demo.editor()->containerPage()->renameBox()->isChecked());
      demo.editor()->containerPage()->descriptionBox()->setPlainText("Edited in the editor");
      demo.save();
      Json expected = before;
      expected["description"] = "Edited in the editor";
      QCOMPARE(read_json(file), expected);
      QCOMPARE(keys_of(read_json(file)), keys_of(before));
    }
    const QString readings = "site-south/day-1/readings";
    const Json asset_before = read_json(demo.path(readings + "/_asset.json"));
    QVERIFY(demo.show(readings));
    QVERIFY(demo.editor()->assetPage()->renameBox()->isChecked());
    demo.editor()->assetPage()->descriptionBox()->setPlainText("Edited in the editor");
    demo.save();
    Json expected_asset = asset_before;
    expected_asset["description"] = "Edited in the editor";
    QCOMPARE(read(demo.path(readings + "/_asset.json")), QByteArray::fromStdString(expected_asset.dump(4)));
    QCOMPARE(shown_messages(*demo.interface),
             (QStringList{"success: site-south/day-1 saved.", "success: site-north saved.",
                          "success: " + demo.root + " saved.", "success: " + readings + " saved."}));

    // The Project tab's dialogs.
    ContainerNode* node = demo.node("site-north/day-1");
    QVERIFY(node);
    const Json day_before = read_json(demo.path("site-north/day-1/_container.json"));
    node->open_editor();
    FormDialog* dialog = testing::find_form_dialog<DorvContainerProperties>(node);
    QVERIFY(dialog);
    QVERIFY(dialog->form<DorvContainerProperties>()->renameBox()->isChecked());
    dialog->form<DorvContainerProperties>()->descriptionBox()->setPlainText("Edited in the dialog");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    Json expected_day = day_before;
    expected_day["description"] = "Edited in the dialog";
    QCOMPARE(read_json(demo.path("site-north/day-1/_container.json")), expected_day);

    node = demo.node("site-north/day-2");
    QVERIFY(node && !node->container().assets.empty());
    const Json readings_before = read_json(demo.path("site-north/day-2/readings/_asset.json"));
    node->open_asset(node->container().assets.front());
    FormDialog* asset_dialog = testing::find_form_dialog<DorvAssetProperties>(node);
    QVERIFY(asset_dialog);
    asset_dialog->form<DorvAssetProperties>()->fileWidget()->setMoveFile(MoveAssetFile::false_);
    asset_dialog->form<DorvAssetProperties>()->descriptionBox()->setPlainText("Edited in the dialog");
    QTest::mouseClick(asset_dialog->submitButton(), Qt::LeftButton);
    const Json readings_after = read_json(demo.path("site-north/day-2/readings/_asset.json"));
    for (const char* key : {"created", "creator", "creator_type", "file", "name"})
      QCOMPARE(readings_after.value(key, Json()), readings_before.value(key, Json()));
    QCOMPARE(readings_after["description"], Json("Edited in the dialog"));
  }

  // The folder follows the naming field only when it changed; the message
  // names the new path. By type when the preference says so.
  void renamesOnlyOnAChangedName() {
    Demo demo;
    QVERIFY(demo.show("site-north"));
    demo.editor()->containerPage()->typeField()->setText("station");
    demo.save();
    QVERIFY(QFileInfo::exists(demo.path("site-north/_container.json")));
    demo.editor()->containerPage()->nameField()->setText("North Bank");
    demo.save();
    QVERIFY(QFileInfo::exists(demo.path("North_Bank/_container.json")));
    QVERIFY(!QFileInfo::exists(demo.path("site-north")));
    QCOMPARE(shown_messages(*demo.interface).last(), QString("success: North_Bank saved."));

    QSettings().setValue("project/folder_name_field", "type");
    QVERIFY(demo.show("site-south"));
    demo.editor()->containerPage()->nameField()->setText("South Bank");
    demo.save();
    QVERIFY(QFileInfo::exists(demo.path("site-south/_container.json")));
    demo.editor()->containerPage()->typeField()->setText("station");
    demo.save();
    QVERIFY(QFileInfo::exists(demo.path("station/_container.json")));
    QCOMPARE(read_json(demo.path("station/_container.json"))["name"], Json("South Bank"));
  }

  // Names that would make a folder the loaders skip, or one that means
  // something else: every Container the window draws is one `dorv tree` lists.
  void hostileNamesStayInTheProject_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::newRow("escaping") << "../../Escaped"
                              << "_.._.._Escaped";
    QTest::newRow("hidden") << ".hidden"
                            << "_.hidden";
    QTest::newRow("hidden after blanks") << "  .x  "
                                         << "_.x";
    QTest::newRow("dots") << "..."
                          << "_...";
    QTest::newRow("parent") << ".."
                            << "__";
    QTest::newRow("self") << "."
                          << "_";
    QTest::newRow("notes folder") << "_notes"
                                  << "__notes";
    QTest::newRow("separator") << "a/b"
                               << "a_b";
  }

  void hostileNamesStayInTheProject() {
    QFETCH(QString, name);
    QFETCH(QString, folder);
    Demo demo;
    QVERIFY(demo.show("site-north/day-2"));
    demo.editor()->containerPage()->nameField()->setText(name);
    demo.save();
    QCOMPARE(demo.editor()->resource(), std::optional<QString>(demo.path("site-north/" + folder)));
    QVERIFY(QFileInfo::exists(demo.path("site-north/" + folder + "/_container.json")));
    demo.interface->project()->reinitialize_tree();
    QVERIFY(demo.drawn().count(demo.path("site-north/" + folder)));
    const std::set<QString> drawn = demo.drawn();
    const std::set<QString> listed = Demo::listed(demo.root);
    QStringList both;
    for (const QString& id : drawn) both << "drawn " + id;
    for (const QString& id : listed) both << "listed " + id;
    QVERIFY2(drawn == listed, qPrintable(both.join("\n")));
  }

  // Stored numbers come back as they were: integers stay integers, floats
  // stay floats, through the properties editor and a node's dialog.
  void anUntouchedSaveWritesBackWhatWasStored_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("properties editor Save") << "editor";
    QTest::newRow("node dialog, Enter") << "dialog";
  }
  void anUntouchedSaveWritesBackWhatWasStored() {
    QFETCH(QString, way);
    QByteArray stored;
    Demo demo([&](const QString& root) {
      Json container = read_json(root + "/site-north/_container.json");
      container["metadata"] =
          Json::parse(R"({"count": 3, "ratio": 0.5, "big": 12345678901234, "whole": 2.0, "tiny": 1e-07})");
      stored = QByteArray::fromStdString(container.dump(4));
      write(root + "/site-north/_container.json", stored);
    });
    QVERIFY(stored.contains("\"count\": 3,") && stored.contains("\"whole\": 2.0,"));
    if (way == "editor") {
      QVERIFY(demo.show("site-north"));
      demo.save();
      QVERIFY2(shown_messages(*demo.interface).last().startsWith("success: "),
               qPrintable(shown_messages(*demo.interface).last()));
    } else {
      ContainerNode* node = demo.node("site-north");
      QVERIFY(node);
      node->open_editor();
      FormDialog* dialog = testing::find_form_dialog<DorvContainerProperties>(node);
      QVERIFY(dialog);
      QSignalSpy accepted(dialog, &QDialog::accepted);
      QTest::keyClick(dialog->form<DorvContainerProperties>()->nameField(), Qt::Key_Return);
      QCOMPARE(accepted.count(), 1);
    }
    QCOMPARE(read(demo.path("site-north/_container.json")), stored);
  }

  // A number typed into a new row: integer text is stored as an integer,
  // other numbers in their shortest form.
  void typedNumbersAreStoredAsTyped() {
    Demo demo;
    QVERIFY(demo.show("site-north"));
    MetadataWidget* metadata = demo.editor()->containerPage()->metadataWidget();
    const std::pair<const char*, const char*> typed[] = {{"seven", "7"}, {"half", "7.5"}, {"negative", "-12"}};
    for (const auto& [name, text] : typed) {
      QTest::mouseClick(metadata->addButton(), Qt::LeftButton);
      const int row = static_cast<int>(metadata->rows().size()) - 1;
      QTest::keyClicks(metadata->rows().back().name, name);
      metadata->setRowType(row, dorv::controller::MetadataType::number);
      QTest::keyClicks(qobject_cast<QLineEdit*>(metadata->rows().back().value), text);
    }
    demo.save();
    // Dumped, each value is written as the file holds it: 7 and 7.0 differ.
    const Json stored = read_json(demo.path("site-north/_container.json"))["metadata"];
    for (const auto& [name, text] : typed) QCOMPARE(stored.value(name, Json()).dump(), std::string(text));
    QCOMPARE(stored["latitude"].dump(), std::string("61.2"));
  }

  // A save the file system refuses names the real file and why; the dialog
  // stays open with what was typed, and submits once the folder is writable.
  void aRefusedSaveKeepsTheDialogAndNamesTheFile() {
    Demo demo;
    const QString folder = demo.path("site-north");
    const QString file = folder + "/_container.json";
    const AsProjectOwner owner(demo.scratch.path(), demo.root);
    if (!owner.possible()) QSKIP("no user nobody to be refused as");
    const QByteArray before = read(file);
    ContainerNode* node = demo.node("site-north");
    QVERIFY(node);
    node->open_editor();
    QPointer<FormDialog> dialog = testing::find_form_dialog<DorvContainerProperties>(node);
    QVERIFY(dialog);
    QTextEdit* description = dialog->form<DorvContainerProperties>()->descriptionBox();
    description->setPlainText("Typed before the refusal");
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther));
    owner.run([&] { QTest::mouseClick(dialog->submitButton(), Qt::LeftButton); });
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(description->toPlainText(), QString("Typed before the refusal"));
    const QString said = dialog->errorText();
    QVERIFY2(said.startsWith("Cannot write " + file + ": "), qPrintable(said));
    QVERIFY2(said.contains("permission denied", Qt::CaseInsensitive), qPrintable(said));
    QVERIFY2(!said.contains(".tmp"), qPrintable(said));
    QCOMPARE(read(file), before);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(".tmp"), QStringList());

    // The properties editor names the same file.
    QVERIFY(demo.show("site-north"));
    demo.editor()->containerPage()->descriptionBox()->setPlainText("Typed in the editor");
    owner.run([&] { demo.save(); });
    const QString editor_said = shown_messages(*demo.interface).last();
    QVERIFY2(editor_said.contains("Cannot write " + file + ": "), qPrintable(editor_said));
    QVERIFY2(!editor_said.contains(".tmp"), qPrintable(editor_said));
    QCOMPARE(read(file), before);

    QVERIFY(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOwner));
    owner.run([&] { QTest::mouseClick(dialog->submitButton(), Qt::LeftButton); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog || !dialog->isVisible());
    QCOMPARE(read_json(file)["description"], Json("Typed before the refusal"));
  }

  // "Move Asset file" with the data file gone, on a save that would rename
  // the folder: an error naming the file, and the disk as it was.
  void aMoveThatCannotHappenChangesNothing() {
    Demo demo;
    const QString readings = "site-south/day-1/readings";
    QVERIFY(QFile::remove(demo.path(readings + "/readings.csv")));
    const QByteArray before = read(demo.path(readings + "/_asset.json"));
    QVERIFY(demo.show(readings));
    DorvAssetProperties* page = demo.editor()->assetPage();
    page->nameField()->setText("Day Readings");
    page->renameBox()->setChecked(true);
    page->fileWidget()->setMoveFile(MoveAssetFile::move);
    demo.save();
    QCOMPARE(read(demo.path(readings + "/_asset.json")), before);
    QVERIFY(!QFileInfo::exists(demo.path("site-south/day-1/Day_Readings")));
    const QString said = shown_messages(*demo.interface).last();
    QVERIFY2(said.startsWith("error: Error when saving " + readings + ": "), qPrintable(said));
    QVERIFY2(said.contains(demo.path(readings + "/readings.csv")), qPrintable(said));
  }
};

QTEST_MAIN(DemoSavesTest)
#include "demo_saves_test.moc"
