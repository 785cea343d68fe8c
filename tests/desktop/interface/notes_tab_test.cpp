// Notes in the main window: "New Note" in the File Tree for the selected
// resource, the properties editor's list of a `_notes` folder with its New,
// Rename and Delete, and what the other views show afterwards.
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextEdit>
#include <cstdlib>

#include "desktop/components/file_tree/dorv_file_tree.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/properties_editor/dorv_properties_editor.hpp"
#include "desktop/components/resource_forms/dorv_new_note.hpp"
#include "desktop/components/resource_forms/dorv_note.hpp"
#include "desktop/components/resource_forms/dorv_notes.hpp"
#include "desktop/interface/dorv_desktop_interface.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

// Fills the open "New Note" or "Rename Note" dialog under `parent` and submits it.
FormDialog* submit_note(QObject* parent, const QString& name, const QString& text = QString()) {
  // Dialogs closed before are gone first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  FormDialog* dialog = testing::find_form_dialog<DorvNewNote>(parent);
  if (dialog == nullptr) return nullptr;
  auto* form = dialog->form<DorvNewNote>();
  form->nameField()->setText(name);
  if (form->contentBox() != nullptr) form->contentBox()->setPlainText(text);
  QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
  return dialog;
}

QStringList items(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

}  // namespace

class NotesTabTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void init() {
    QSettings().clear();
    QSettings().setValue("project/open_previous", false);
  }
  void cleanup() { ::unsetenv("XDG_DATA_HOME"); }

  void fileTreeAndNotesListWriteNotes() {
    testing::TempFolder folder;
    folder.write("project/_container.json", R"({"name": "root"})");
    folder.write("project/site/_container.json", R"({"name": "site"})");
    folder.write("project/site/raw/_asset.json", R"({"name": "raw", "file": "x.csv"})");
    folder.write("project/site/raw/x.csv", "1\n");
    folder.write("project/plain/.keep", "");
    folder.write("home/share/.keep", "");
    ::setenv("XDG_DATA_HOME", folder.file("home/share").toUtf8().constData(), 1);
    const QString project = folder.file("project");
    QMainWindow window;
    auto* interface = new DorvDesktopInterface(&window, "resources/base", false, {}, project);
    testing::wait_until_read(*interface->project()->document());
    window.setCentralWidget(interface);
    DorvFileTree* tree = interface->fileTree();
    DorvPropertiesEditor* editor = interface->propertiesEditor();

    // A plain folder takes no note; an Asset does.
    tree->selectPath(project + "/plain");
    QVERIFY(!tree->command("new_note")->isEnabled());
    tree->selectPath(project + "/site/raw");
    QVERIFY(tree->command("new_note")->isEnabled());
    QVERIFY(!tree->command("rename_note")->isEnabled());
    QTest::mouseClick(tree->command("new_note"), Qt::LeftButton);
    FormDialog* dialog = submit_note(tree, "first look", "looks fine");
    QVERIFY(dialog);
    QVERIFY2(dialog->errorText().isEmpty(), qPrintable(dialog->errorText()));
    const QString note = project + "/site/raw/_notes/first look.md";
    QCOMPARE(folder.read("project/site/raw/_notes/first look.md"), QByteArray("looks fine"));
    // The tree selects the new note and the editor shows it.
    QCOMPARE(tree->selected_paths(), QStringList{note});
    QCOMPARE(editor->heading(), QString("Note"));
    QCOMPARE(editor->notePage()->contentBox()->toPlainText(), QString("looks fine"));
    QVERIFY(tree->command("rename_note")->isEnabled());

    // An invalid name is refused, naming the reason; nothing is written.
    tree->selectPath(project + "/site");
    QTest::mouseClick(tree->command("new_note"), Qt::LeftButton);
    dialog = submit_note(tree, ".hidden", "x");
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY2(dialog->errorText().contains("does not begin with a dot"), qPrintable(dialog->errorText()));
    QVERIFY(!QFileInfo::exists(project + "/site/_notes"));
    dialog->cancel();

    // The notes section below a resource's properties: New, Rename, Delete.
    tree->selectPath(project + "/site");
    QVERIFY(!editor->notesSection()->isHidden());
    QVERIFY(items(editor->sectionNotes()->list()).isEmpty());
    QVERIFY(editor->sectionNotes()->list()->isHidden());  // no notes: only New Note...
    // A Container's first note: the Project tab's tree is read again and holds it.
    QTest::mouseClick(editor->sectionNotes()->newButton(), Qt::LeftButton);
    QVERIFY(submit_note(editor->sectionNotes(), "plan", "- day 1\n"));
    QCOMPARE(folder.read("project/site/_notes/plan.md"), QByteArray("- day 1\n"));
    QCOMPARE(items(editor->sectionNotes()->list()), QStringList{"plan.md"});
    QVERIFY(testing::wait_until_read(*interface->project()->document()));
    const auto& site = interface->project()->tree()->root()->children.at(0);
    QCOMPARE(site->notes.size(), std::size_t(1));
    QCOMPARE(site->notes.front().title(), std::string("plan.md"));
    tree->selectPath(project + "/site/raw");
    QCOMPARE(editor->heading(), QString("Asset"));
    DorvNotes* notes = editor->sectionNotes();
    QCOMPARE(items(notes->list()), QStringList{"first look.md"});
    QVERIFY(!notes->list()->isHidden());
    QVERIFY(!notes->renameButton()->isEnabled());
    QTest::mouseClick(notes->newButton(), Qt::LeftButton);
    QVERIFY(submit_note(notes, "second.txt", "two"));
    QCOMPARE(folder.read("project/site/raw/_notes/second.txt"), QByteArray("two"));
    QCOMPARE(items(notes->list()), (QStringList{"first look.md", "second.txt"}));

    notes->list()->setCurrentRow(1);
    QVERIFY(notes->renameButton()->isEnabled());
    QTest::mouseClick(notes->renameButton(), Qt::LeftButton);
    dialog = submit_note(notes, "first look.md");  // taken
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY2(dialog->errorText().contains("already exists"), qPrintable(dialog->errorText()));
    dialog = submit_note(notes, "2nd");
    QVERIFY(!dialog->isVisible());
    QCOMPARE(items(notes->list()), (QStringList{"2nd.md", "first look.md"}));
    QCOMPARE(folder.read("project/site/raw/_notes/2nd.md"), QByteArray("two"));

    notes->list()->setCurrentRow(0);
    QTest::mouseClick(notes->deleteButton(), Qt::LeftButton);
    QCOMPARE(items(notes->list()), QStringList{"first look.md"});
    QVERIFY(!QFileInfo::exists(project + "/site/raw/_notes/2nd.md"));
    QCOMPARE(folder.read("home/share/Trash/files/2nd.md"), QByteArray("two"));

    // A data file is no resource: no notes section.
    tree->selectPath(project + "/site/raw/x.csv");
    QVERIFY(editor->notesSection()->isHidden());

    // Delete from the File Tree.
    tree->selectPath(note);
    QTest::mouseClick(tree->command("delete_note"), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(note));
    QCOMPARE(folder.read("home/share/Trash/files/first look.md"), QByteArray("looks fine"));
  }
};

QTEST_MAIN(NotesTabTest)
#include "notes_tab_test.moc"
