// The "File Tree" tab of the main window: the tree's selection feeds the
// properties editor, their messages reach the messages window, and a save
// that renames a folder moves the tree's selection with it.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "desktop/components/file_tree/dorv_file_tree.hpp"
#include "desktop/components/messages/message_dialog.hpp"
#include "desktop/components/messages/message_list.hpp"
#include "desktop/components/preview/data_preview.hpp"
#include "desktop/components/preview/preview_splitter.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/properties_editor/dorv_properties_editor.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/interface/dorv_desktop_interface.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

// Collects the texts of the messages in the list. Labels that carry a message_type property, and
// empty ones, are left out, so a comparison sees just the wording.
QStringList shown_messages(const DorvDesktopInterface& interface) {
  // Widgets removed with deleteLater() stay children of the list until their deferred delete is
  // handled. Handling it first keeps messages already removed out of the result.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList out;
  for (const QLabel* label : interface.messages()->list()->findChildren<QLabel*>()) {
    if (!label->text().isEmpty() && !label->property("message_type").isValid()) out << label->text();
  }
  return out;
}

}  // namespace

// Both tests open a temporary project by its path, select folders in the tree and look at what the
// properties editor does in answer. The first also goes the other way, from a save in the editor
// back to the tree and the interface; the second measures the layout, so it needs a window that is
// shown.
class FileTreeTabTest : public QObject {
  Q_OBJECT

 private slots:
  void selectionFeedsTheEditorAndRenamesMoveIt() {
    testing::SettingsScope settings;
    testing::TempFolder folder;
    // Three cases for the editor: the root Container, a Container inside it, and a plain folder
    // without an object file.
    folder.write("project/_container.json", R"({"name": "root"})");
    folder.write("project/site/_container.json", R"({"name": "site"})");
    folder.write("project/plain/.keep", "");
    const QDir project(folder.file("project"));
    QMainWindow window;
    // The root is given as the last argument, so nothing has to be asked and the prompts can stay
    // empty.
    auto* interface = new DorvDesktopInterface(&window, "resources/base", false, {}, project.path());
    testing::wait_until_read(*interface->project()->document());
    window.setCentralWidget(interface);
    DorvFileTree* tree = interface->fileTree();
    DorvPropertiesEditor* editor = interface->propertiesEditor();
    QVERIFY(tree && editor);

    // Nothing selected: the root is shown.
    QCOMPARE(editor->heading(), QString("Container"));
    QCOMPARE(editor->containerPage()->nameField()->text(), QString("root"));

    tree->selectPath(project.filePath("site"));
    QCOMPARE(editor->resource(), std::optional<QString>(project.filePath("site")));
    QCOMPARE(editor->containerPage()->nameField()->text(), QString("site"));

    tree->selectPath(project.filePath("plain"));
    // A plain folder has no properties to edit, so the heading is empty; the editor does not fall
    // back to the root as it does with no selection.
    QCOMPARE(editor->heading(), QString());

    // Selects the Container again, because the editor has to hold a resource before it can be
    // changed and saved.
    tree->selectPath(project.filePath("site"));
    editor->containerPage()->nameField()->setText("North");
    // The new name alone would change only the file; this box makes the save rename the folder
    // too, from "site" to "North".
    editor->containerPage()->renameBox()->setChecked(true);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QVERIFY(QFileInfo::exists(project.filePath("North/_container.json")));
    // The old path no longer exists. The tree's selection and the editor's resource must both move
    // to the new one, or the next save would go to a folder that is gone.
    QCOMPARE(tree->selected_paths(), QStringList{project.filePath("North")});
    QCOMPARE(editor->resource(), std::optional<QString>(project.filePath("North")));
    QCOMPARE(shown_messages(*interface), QStringList{"North saved."});  // the path after the save

    // Renaming the root itself makes the renamed folder the root.
    tree->selectionModel()->clearSelection();
    // Clearing the selection brings the editor back to the root, so the save below applies to the
    // project folder itself.
    QCOMPARE(editor->resource(), std::optional<QString>(project.path()));
    // The root is renamed within its parent, so the new path lies beside the old "project" folder
    // and not inside it.
    const QString renamed = folder.file("Study");
    editor->containerPage()->nameField()->setText("Study");
    editor->containerPage()->renameBox()->setChecked(true);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QVERIFY(QFileInfo::exists(renamed + "/_container.json"));
    // The interface, the tree and the editor each report the root's path, so each is checked: any
    // one left on the old path would point at nothing.
    QCOMPARE(interface->root(), renamed);
    QCOMPARE(tree->root(), renamed);
    QCOMPARE(editor->resource(), std::optional<QString>(renamed));
  }

  // At the window's first size, the data preview takes room only for an
  // Asset: with a Container (nothing to preview) the editor has it all.
  void thePreviewTakesRoomOnlyForAnAsset() {
    testing::SettingsScope settings;
    testing::TempFolder folder;
    folder.write("project/_container.json", R"({"name": "root"})");
    // The Asset names a real CSV file beside it, which gives the preview something to show.
    folder.write("project/readings/_asset.json", R"({"name": "readings", "file": "readings.csv"})");
    folder.write("project/readings/readings.csv", "t,v\n1,2\n");
    const QDir project(folder.file("project"));
    QMainWindow window;
    auto* interface = new DorvDesktopInterface(&window, "resources/base", false, {}, project.path());
    testing::wait_until_read(*interface->project()->document());
    window.setCentralWidget(interface);
    // The File Tree tab has to be the current one, because a page behind another tab is neither
    // visible nor a fair thing to measure.
    interface->tabs()->setCurrentIndex(1);
    window.show();
    // Heights and widths mean little before the window is on the screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The shares of room below are measured at this size, so a different first size is caught here
    // and not as a puzzling failure further down.
    QCOMPARE(window.size(), QSize(1000, 600));
    auto* splitter = interface->findChild<PreviewSplitter*>("editor_preview");
    QVERIFY(splitter != nullptr);
    DorvPropertiesEditor* editor = interface->propertiesEditor();
    // The splitter may put the preview below the editor or beside it. The room is measured along
    // the direction of the split: the height in the first case, the width in the second.
    const auto editor_room = [&] { return splitter->previewBelow() ? editor->height() : editor->width(); };
    const auto whole_room = [&] { return splitter->previewBelow() ? splitter->height() : splitter->width(); };

    QCOMPARE(editor->heading(), QString("Container"));
    // Retried, since the change in layout may need a few turns of the event loop. isVisibleTo()
    // asks about the preview's own state within the window.
    QTRY_VERIFY(!interface->dataPreview()->isVisibleTo(&window));
    QCOMPARE(editor_room(), whole_room());

    interface->fileTree()->selectPath(project.filePath("readings"));
    QCOMPARE(editor->heading(), QString("Asset"));
    QTRY_VERIFY(interface->dataPreview()->isVisibleTo(&window));
    // Being visible is not enough: a preview squeezed to a thin strip would pass the line above.
    QTRY_VERIFY(interface->dataPreview()->height() > 100);
    // The preview may take at most half. On failure the message gives the editor's room in pixels.
    QVERIFY2(editor_room() >= whole_room() / 2, qPrintable(QString::number(editor_room())));

    // Selecting the root goes back from an Asset to a Container, so the room the preview took must
    // be handed back, not just left free at the start.
    interface->fileTree()->selectPath(project.path());
    QTRY_VERIFY(!interface->dataPreview()->isVisibleTo(&window));
    QTRY_COMPARE(editor_room(), whole_room());
  }
};

// The moc file is included after this because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(FileTreeTabTest)
#include "file_tree_tab_test.moc"
