// Confirm and undo in the real window: Exclude and Duplicate ask first and say
// what they take in, Edit > Undo and Redo put the files on disk back exactly
// and do the change again, an undo over a file changed since is refused and
// says which; children in natural order with View > Folder order; a project's
// view remembered from one opening to the next.
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <map>

#include "controller/parser/container.hpp"
#include "desktop/components/bulk/bulk_actions.hpp"
#include "desktop/components/bulk/properties_bulk_editor.hpp"
#include "desktop/components/file_tree/dorv_file_tree.hpp"
#include "desktop/components/messages/message_dialog.hpp"
#include "desktop/components/messages/message_list.hpp"
#include "desktop/components/metadata/container_preview_combo_box.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/properties_editor/dorv_properties_editor.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/document/project_document.hpp"
#include "desktop/interface/dorv_desktop_interface.hpp"
#include "desktop/lib/undo_session.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::core::Json;

namespace {

QByteArray container(const char* name) { return QByteArray("{\"name\": \"") + name + "\"}"; }

// study/ with site-north (day-10, day-2, day-1 and two Assets) and site-south.
void write_study(const testing::TempFolder& folder) {
  folder.write("study/_container.json", container("study"));
  // Odd spacing and no final newline: undo gives these bytes back.
  folder.write("study/site-north/_container.json", "{\"name\":\"site-north\",  \"type\":\"site\"}");
  for (const char* day : {"day-10", "day-2", "day-1"}) {
    folder.write(QString("study/site-north/%1/_container.json").arg(day), container(day));
  }
  folder.write("study/site-north/day-1/raw/_asset.json", "{\"name\": \"raw\", \"file\": \"raw.csv\"}");
  folder.write("study/site-north/day-1/raw/raw.csv", "t,v\n1,2\n");
  folder.write("study/site-north/day-2/raw/_asset.json", "{\"name\": \"raw\", \"file\": \"raw.csv\"}");
  folder.write("study/site-north/day-2/raw/raw.csv", "t,v\n3,4\n");
  folder.write("study/site-south/_container.json", container("site-south"));
}

// Every entry below `root` but the state folder: content, or "/" for a folder.
std::map<QString, QByteArray> disk(const QString& root) {
  std::map<QString, QByteArray> out;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = QDir(root).relativeFilePath(path);
    if (relative == ".dorv" || relative.startsWith(".dorv/")) continue;
    QFile file(path);
    out[relative] = it.fileInfo().isDir() ? QByteArray("/") : (file.open(QIODevice::ReadOnly), file.readAll());
  }
  return out;
}

QStringList error_messages(const DorvDesktopInterface& interface) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList out;
  for (const QLabel* label : interface.messages()->list()->findChildren<QLabel*>()) {
    if (!label->text().isEmpty() && !label->property("message_type").isValid()) out << label->text();
  }
  return out;
}

// The main window on a fresh study.
struct Window {
  explicit Window(const QString& root) : root(root) { open(); }
  ~Window() { close(); }

  void open() {
    window = new QMainWindow;
    interface = new DorvDesktopInterface(window, "resources/base", false, {}, root);
    testing::wait_until_read(*interface->project()->document());
    window->setCentralWidget(interface);
    window->resize(1200, 800);
    window->show();
  }
  // Closes the window as the program ends.
  void close() {
    delete window;
    window = nullptr;
    interface = nullptr;
  }

  QString path(const QString& relative) const { return relative.isEmpty() ? root : root + "/" + relative; }
  ContainerNode* node(const QString& relative) const {
    const auto& states = interface->project()->tree()->states();
    auto found = states.find(path(relative));
    return found == states.end() ? nullptr : qobject_cast<ContainerNode*>(found->second.widget.data());
  }
  // The names of a Container's children as the Project tab holds them.
  QStringList children(const QString& relative) const {
    QStringList out;
    const auto* node = interface->project()->document()->container(path(relative));
    if (!node) return out;
    for (const auto& child : node->children) out << QString::fromStdString(child->name.get<std::string>());
    return out;
  }

  QString root;
  QMainWindow* window = nullptr;
  DorvDesktopInterface* interface = nullptr;
};

}  // namespace

class UndoTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void init() { QSettings().clear(); }

  // Exclude and Duplicate: the question, a cancel that changes nothing, and
  // Undo / Redo from the Edit menu restoring the disk exactly.
  void treeChangesAskThenUndoAndRedo_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("question");
    QTest::newRow("exclude") << "Exclude"
                             << "Exclude site-north and the 3 Containers and 2 Assets below it?";
    QTest::newRow("duplicate") << "Duplicate"
                               << "Duplicate site-north and the 3 Containers below it? The 2 Assets below it are "
                                  "not copied.";
  }
  void treeChangesAskThenUndoAndRedo() {
    QFETCH(QString, action);
    QFETCH(QString, question);
    testing::TempFolder folder;
    write_study(folder);
    Window w(folder.file("study"));
    const auto original = disk(w.root);
    QAction* undo = w.interface->undoAction();
    QAction* redo = w.interface->redoAction();
    QVERIFY(!undo->isEnabled());

    const auto run = [&] {
      ContainerNode* north = w.node("site-north");
      QVERIFY(north);
      if (action == "Exclude") north->exclude_tree();
      else north->duplicate_tree();
    };
    QStringList asked;
    testing::answerMessageBoxes({"Cancel"}, &asked);
    run();
    QCOMPARE(asked, QStringList{question});
    QCOMPARE(disk(w.root), original);
    QVERIFY(!undo->isEnabled());

    asked.clear();
    testing::answerMessageBoxes({action}, &asked);
    run();
    QCOMPARE(asked, QStringList{question});
    const auto changed = disk(w.root);
    QVERIFY(changed != original);
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->text(), "Undo " + action + " site-north");

    undo->trigger();
    QCOMPARE(disk(w.root), original);
    QVERIFY(!undo->isEnabled());
    QCOMPARE(redo->text(), "Redo " + action + " site-north");
    QVERIFY(w.node("site-north"));  // the views read the project again
    QVERIFY2(error_messages(*w.interface).isEmpty(), qPrintable(error_messages(*w.interface).join("\n")));

    redo->trigger();
    QCOMPARE(disk(w.root), changed);
    QVERIFY(!redo->isEnabled());
    undo->trigger();
    QCOMPARE(disk(w.root), original);
  }

  // A save through the properties editor, then the file edited by another
  // program: the undo refuses, names the file and leaves it.
  void undoOverAFileChangedSinceIsRefused() {
    testing::TempFolder folder;
    write_study(folder);
    Window w(folder.file("study"));
    const QByteArray before = folder.read("study/site-north/_container.json");
    w.interface->fileTree()->selectPath(w.path("site-north"));
    DorvPropertiesEditor* editor = w.interface->propertiesEditor();
    QCOMPARE(editor->resource(), std::optional<QString>(w.path("site-north")));
    editor->containerPage()->typeField()->setText("station");
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QVERIFY(folder.read("study/site-north/_container.json") != before);
    QCOMPARE(w.interface->undoAction()->text(), QString("Undo Save site-north"));

    const QByteArray written = folder.read("study/site-north/_container.json");
    const QByteArray elsewhere = "{\"name\": \"site-north\", \"type\": \"elsewhere\"}";
    folder.write("study/site-north/_container.json", elsewhere);
    w.interface->undoAction()->trigger();
    QCOMPARE(folder.read("study/site-north/_container.json"), elsewhere);
    const QStringList errors = error_messages(*w.interface);
    const QString expected = "Cannot undo \"Save site-north\": " + w.path("site-north/_container.json") +
                             " was changed since; it is left as it is.";
    QVERIFY2(errors.contains(expected), qPrintable(errors.join("\n")));
    QVERIFY(w.interface->undoAction()->isEnabled());

    // Back to what the save wrote, the undo goes through, to the byte.
    folder.write("study/site-north/_container.json", written);
    w.interface->undoAction()->trigger();
    QCOMPARE(folder.read("study/site-north/_container.json"), before);
  }

  // A bulk edit of two Containers is one step (and says how many it changes); an Asset added with its data
  // file copied in goes and comes back whole.
  void bulkEditAndAddAssetUndoAsOneStep() {
    testing::TempFolder folder;
    write_study(folder);
    folder.write("outside/extra.csv", "t,v\n5,6\n");
    folder.write("study/site-south/_container.json", "{\"name\": \"site-south\", \"type\": \"station\"}");
    Window w(folder.file("study"));
    const auto original = disk(w.root);
    DorvProject* project = w.interface->project();
    project->select_container(w.path("site-north"));
    project->select_container(w.path("site-south"));
    FormDialog* dialog = project->bulkActions()->bulk_edit_properties();
    QVERIFY(dialog);
    dialog->form<PropertiesBulkEditor>()->typeField()->setText("station");
    QStringList asked;
    testing::answerMessageBoxes({"Change"}, &asked);
    dialog->submitButton()->click();
    QCOMPARE(asked, QStringList{"Change 1 of the 2 selected resources? The others hold these values already."});
    QVERIFY(QString::fromUtf8(folder.read("study/site-north/_container.json")).contains("station"));
    QCOMPARE(w.interface->undoAction()->text(), QString("Undo Edit the properties of 2 resources"));
    w.interface->undoAction()->trigger();
    QCOMPARE(disk(w.root), original);

    ContainerNode* south = w.node("site-south");
    QVERIFY(south);
    south->add_assets({folder.file("outside/extra.csv")}, dorv::controller::MoveAssetFile::copy);
    const auto added = disk(w.root);
    QCOMPARE(added.size(), original.size() + 3);  // the folder, its object file, the copy
    QCOMPARE(w.interface->undoAction()->text(), QString("Undo Add extra"));
    w.interface->undoAction()->trigger();
    QCOMPARE(disk(w.root), original);
    w.interface->redoAction()->trigger();
    QCOMPARE(disk(w.root), added);
    QVERIFY(QFile::exists(folder.file("outside/extra.csv")));

    // Moved in from a folder of the project: undo moves it back there.
    w.interface->undoAction()->trigger();
    folder.write("study/incoming/moved.csv", "t,v\n7,8\n");
    const auto before_move = disk(w.root);
    w.node("site-south")->add_assets({w.path("incoming/moved.csv")}, dorv::controller::MoveAssetFile::move);
    QVERIFY(!QFile::exists(w.path("incoming/moved.csv")));
    w.interface->undoAction()->trigger();
    QCOMPARE(disk(w.root), before_move);
  }

  // Natural order by default; View > Folder order gives the parser's order
  // back and is kept in the settings.
  void childrenInNaturalOrderOrFolderOrder() {
    testing::TempFolder folder;
    write_study(folder);
    Window w(folder.file("study"));
    QCOMPARE(w.children("site-north"), (QStringList{"day-1", "day-2", "day-10"}));
    QAction* folder_order = w.interface->folderOrderAction();
    QVERIFY(folder_order->isCheckable() && !folder_order->isChecked());

    folder_order->trigger();
    QStringList raw;
    for (const auto& child : dorv::controller::Container(w.path("site-north").toStdString()).children) {
      raw << QString::fromStdString(child->name.get<std::string>());
    }
    QCOMPARE(w.children("site-north"), raw);
    QCOMPARE(QSettings().value("view/folder_order").toBool(), true);

    // A new window takes the choice; unticked, natural order again.
    w.close();
    w.open();
    QVERIFY(w.interface->folderOrderAction()->isChecked());
    QCOMPARE(w.children("site-north"), raw);
    w.interface->folderOrderAction()->trigger();
    QCOMPARE(w.children("site-north"), (QStringList{"day-1", "day-2", "day-10"}));
  }

  // Preview field, zoom, collapsed nodes, tab and splitter sizes per project.
  void eachProjectsViewIsRemembered() {
    testing::TempFolder folder;
    write_study(folder);
    folder.write("other/_container.json", container("other"));
    Window w(folder.file("study"));
    DorvProject* project = w.interface->project();
    project->previewBox()->setCurrentType(dorv::controller::ContainerFields::type);
    project->set_preview();
    project->tree()->setScale(0.5);
    project->document()->set_expanded(w.path("site-north"), false);
    w.interface->tabs()->setCurrentIndex(1);
    // As the splitter keeps a size the user dragged to.
    QSettings().setValue("project/preview_sizes/beside", QVariantList{700, 300});
    w.close();
    QSettings().setValue("project/preview_sizes/beside", QVariantList{500, 500});

    // Another project starts as a project does.
    QSettings().setValue("project/open_previous", false);
    Window other(folder.file("other"));
    QCOMPARE(other.interface->project()->document()->preview(), std::nullopt);
    QCOMPARE(other.interface->project()->tree()->scale(), 1.0);
    QCOMPARE(other.interface->tabs()->currentIndex(), 0);
    other.close();

    w.open();
    project = w.interface->project();
    QCOMPARE(project->document()->preview(), dorv::controller::ContainerFields::type);
    QCOMPARE(project->previewBox()->currentType(), dorv::controller::ContainerFields::type);
    QCOMPARE(project->tree()->scale(), 0.5);
    QVERIFY(!project->document()->expanded(w.path("site-north")));
    QVERIFY(project->document()->expanded(w.path("site-south")));
    QCOMPARE(w.interface->tabs()->currentIndex(), 1);
    QCOMPARE(QSettings().value("project/preview_sizes/beside").toList(), (QVariantList{700, 300}));
  }
};

QTEST_MAIN(UndoTest)
#include "undo_test.moc"
