// A save that renames a folder into which stored paths lead: the question
// names them, "Update them" rewrites them with the rename, Cancel saves
// nothing; through the properties editor, the main window (the root) and the
// bulk properties editor, checking the files on disk.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "controller/parser/dorv_parser.hpp"
#include "controller/resource_ops/rename.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/bulk/bulk_actions.hpp"
#include "desktop/components/bulk/properties_bulk_editor.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/properties_editor/dorv_properties_editor.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/components/resource_forms/stored_paths_prompt.hpp"
#include "desktop/interface/dorv_desktop_interface.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::Resource;
using dorv::core::Json;

namespace {

// study: its scripts list exp-b/clean.py; exp-a holds the Assets ref
// (root:/ into exp-b) and abs (absolute into exp-b); exp-b holds run1.
struct Project {
  // Every path handed out by path() points into this folder, so the Project has to outlive
  // whatever a test opens on it.
  testing::TempFolder folder;
  Project() {
    // The stored name "study" is not the name of the folder on disk, which is the temporary one;
    // questions that name the project show the folder's name.
    folder.write("_container.json", R"({"name": "study"})");
    folder.write("_scripts.json", R"([{"script": "exp-b/clean.py", "priority": 1, "autorun": true}])");
    // The integer in the metadata is there to show that a save through the form does not turn 3
    // into 3.0.
    folder.write("exp-b/_container.json", R"({"name": "exp-b", "metadata": {"count": 3}})");
    folder.write("exp-b/clean.py", "print(1)\n");
    // This path is relative to run1's own folder. It stays right when exp-b is renamed, so it is
    // neither counted in the question nor rewritten.
    folder.write("exp-b/run1/_asset.json", R"({"name": "run1", "file": "data.csv"})");
    folder.write("exp-b/run1/data.csv", "a\n");
    folder.write("exp-a/_container.json", R"({"name": "exp-a"})");
    folder.write("exp-a/ref/_asset.json", R"({"name": "ref", "file": "root:/exp-b/run1/data.csv"})");
    // Put together at run time, because an absolute path depends on where the temporary folder was
    // made.
    folder.write("exp-a/abs/_asset.json",
                 QByteArray(R"({"name": "abs", "file": ")") + path("exp-b/run1/data.csv").toUtf8() + R"("})");
  }
  // With no argument this is the project root itself, without a trailing slash to trip up
  // comparisons of ids and roots.
  QString path(const QString& relative = {}) const { return relative.isEmpty() ? folder.path() : folder.file(relative); }
  // Reads from disk on each call, so checks see what was saved and not what a form holds. A file
  // that cannot be opened gives null, which then differs from the expected value; text that is no
  // JSON throws.
  Json json(const QString& relative) const {
    QFile in(path(relative));
    if (!in.open(QIODevice::ReadOnly)) return nullptr;
    return Json::parse(in.readAll().toStdString());
  }
};

// Clicks the button of the next message box whose text is `button`, and
// keeps the box's text.
void answer_next_box(const QString& button, QString* text, int timeout_ms = 60000) {
  // Has to be called before the click that opens the box: the box runs its own event loop inside
  // that click, and only this watch can answer it there. `text` is written through the pointer
  // later, so the string must live until the box was answered or the timeout is over.
  testing::whenModalOpens(
      [button, text](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    // Other dialogs are left alone. The text is copied before the click, since clicking closes the
    // box.
    if (!box) return;
    *text = box->text();
    // The label must match exactly. Returning right after the click keeps the loop from going on
    // with buttons of a box that has closed.
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == button) return b->click();
    }
      },
      timeout_ms);
}

}  // namespace

// Each test builds its own Project and registers the answer to the question first, then triggers
// the save and checks the files on disk. The tests with a _data partner run once for "Update them"
// and once for "Cancel".
class StoredPathsPromptTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // Runs before each test and each data row, so a root or rename preference stored by one cannot
  // steer the next.
  void init() { QSettings().clear(); }

  // Three paths lead into exp-b: the script, abs and ref. With a limit of 2 the first two are
  // named and the third is only counted.
  void questionSaysHowManyAndWhichAndCountsTheRest() {
    Project p;
    const auto plan = dorv::controller::plan_folder_rename(p.path("exp-b").toStdString(), "exp-c");
    const QString study = QFileInfo(p.path()).fileName();
    // The 2 limits the lines that name a path, not the totals in the first sentence, which still
    // says 3.
    const QString text = stored_paths_question({plan}, 2);
    QVERIFY2(text.startsWith(QStringLiteral("3 stored paths in 3 files of the project lead into %1/exp-b").arg(study)),
             qPrintable(text));
    // Paths are shown as they are stored: the script relative to the root, the one of abs in full.
    QVERIFY(text.contains(study + "/_scripts.json: exp-b/clean.py\n"));
    QVERIFY(text.contains(study + "/exp-a/abs/_asset.json: " + p.path("exp-b/run1/data.csv")));
    // ref comes after _scripts.json and abs in the list, so it is the one that falls to "... and 1
    // more".
    QVERIFY(!text.contains("exp-a/ref"));
    QVERIFY(text.endsWith("... and 1 more"));
  }

  void propertiesEditorUpdatesThePathsOnlyWhenAsked_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("update") << QStringLiteral("Update them");
    QTest::newRow("cancel") << QStringLiteral("Cancel");
  }
  // One flow for both rows: rename exp-b to exp-c through the editor, answer the question, then
  // compare the disk with what that answer promises.
  void propertiesEditorUpdatesThePathsOnlyWhenAsked() {
    QFETCH(QString, button);
    Project p;
    DorvPropertiesEditor editor;
    QStringList messages;
    connect(&editor, &DorvPropertiesEditor::message, this, [&](const Message& m) { messages << m.message; });
    editor.setRoot(p.path());
    editor.setResource(p.path("exp-b"));
    editor.containerPage()->nameField()->setText("exp-c");
    // Set outright so that the test does not lean on the preference the box starts from.
    editor.containerPage()->renameBox()->setChecked(true);
    // Kept as raw bytes: after Cancel even a rewrite with the same content but other formatting
    // would show.
    const QByteArray ref_before = p.folder.read("exp-a/ref/_asset.json");
    QString asked;
    answer_next_box(button, &asked);
    // Returns only after the question was answered, so the files can be checked at once.
    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    QVERIFY(asked.contains("exp-a/ref/_asset.json: root:/exp-b/run1/data.csv"));
    // Cancel has to stop the whole save, not just the path updates: the folder, the name in its
    // own file and the files that point to it all stay.
    if (button == "Cancel") {
      QVERIFY(QFileInfo::exists(p.path("exp-b/_container.json")));
      QVERIFY(!QFileInfo::exists(p.path("exp-c")));
      QCOMPARE(p.json("exp-b/_container.json")["name"], Json("exp-b"));
      QCOMPARE(p.folder.read("exp-a/ref/_asset.json"), ref_before);
      QCOMPARE(messages, QStringList{"Nothing saved: the rename of exp-b was cancelled."});
      return;
    }
    QCOMPARE(messages, QStringList{"exp-c saved."});
    QVERIFY(!QFileInfo::exists(p.path("exp-b")));
    const Json saved = p.json("exp-c/_container.json");
    QCOMPARE(saved["name"], Json("exp-c"));
    // The type is asked for because Json compares 3 and 3.0 as equal; a plain comparison would
    // miss the change.
    QVERIFY(saved["metadata"]["count"].is_number_integer());
    // Each path keeps the form it was stored in: root:/ stays root:/, absolute stays absolute, and
    // the script stays relative to the root.
    QCOMPARE(p.json("exp-a/ref/_asset.json")["file"], Json("root:/exp-c/run1/data.csv"));
    QCOMPARE(p.json("exp-a/abs/_asset.json")["file"], Json(p.path("exp-c/run1/data.csv").toStdString()));
    QCOMPARE(p.json("_scripts.json")[0]["script"], Json("exp-c/clean.py"));
    QCOMPARE(p.json("exp-c/run1/_asset.json")["file"], Json("data.csv"));
  }

  // Without stored paths into the folder nothing is asked.
  void noQuestionWithoutStoredPaths() {
    // exp-a has paths that lead out of it, but none lead into it, and only the latter would break
    // by its rename.
    Project p;
    DorvPropertiesEditor editor;
    editor.setRoot(p.path());
    editor.setResource(p.path("exp-a"));
    editor.containerPage()->nameField()->setText("exp-z");
    editor.containerPage()->renameBox()->setChecked(true);
    QString asked;
    // Should a box open after all, it is cancelled and its text makes the next check fail instead
    // of the test hanging. The short timeout keeps the watch, which holds the address of `asked`,
    // from outliving this test.
    answer_next_box(QStringLiteral("Cancel"), &asked, 1000);
    QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
    QVERIFY2(asked.isEmpty(), qPrintable(asked));
    QVERIFY(QFileInfo::exists(p.path("exp-z/ref/_asset.json")));
    QTest::qWait(1100);  // the watch for a box ends before the next test
  }

  // Renaming the root: the absolute path is rewritten, root:/ ones stay, and
  // the desktop's root (and its setting) follow the folder.
  void theRootSettingFollowsARenamedRoot() {
    Project p;
    // A sibling of the temporary folder. The last six characters of that folder's name are carried
    // over, so a folder ending in "-Ab12Cd" becomes "study-renamed-Ab12Cd".
    const QString renamed = QFileInfo(p.path()).absolutePath() + "/study-renamed-" + QFileInfo(p.path()).fileName().right(6);
    // Whatever happens, the temporary folder's removal finds what it made.
    struct Back {
      QString from, to;
      // Locals are destroyed in reverse order: the interface and window first, then this rename,
      // then the Project with its folder. If the test ended before the rename, `from` does not
      // exist and nothing happens.
      ~Back() { QDir().rename(from, to); }
    } back{renamed, p.path()};
    QMainWindow window;
    DorvDesktopInterface interface(&window, {}, false, {}, p.path());
    testing::wait_until_read(*interface.project()->document());
    QCOMPARE(interface.root(), p.path());
    DorvPropertiesEditor* editor = interface.propertiesEditor();
    editor->setResource(p.path());
    // The folder takes its name from this field, so it must be exactly the last part of `renamed`.
    editor->containerPage()->nameField()->setText(QFileInfo(renamed).fileName());
    editor->containerPage()->renameBox()->setChecked(true);
    QString asked;
    answer_next_box(QStringLiteral("Update them"), &asked);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // Only abs counts. The root:/ path and the script are found from the root and stay right
    // wherever the root goes.
    QVERIFY2(asked.startsWith("1 stored path in 1 file"), qPrintable(asked));
    QCOMPARE(interface.root(), renamed);
    QCOMPARE(QSettings().value("root").toString(), renamed);
    // Read from `renamed` directly, since path() and json() still build paths from the old place.
    QFile abs(renamed + "/exp-a/abs/_asset.json");
    QVERIFY(abs.open(QIODevice::ReadOnly));
    QCOMPARE(Json::parse(abs.readAll().toStdString())["file"], Json((renamed + "/exp-b/run1/data.csv").toStdString()));
    QFile ref(renamed + "/exp-a/ref/_asset.json");
    QVERIFY(ref.open(QIODevice::ReadOnly));
    QCOMPARE(Json::parse(ref.readAll().toStdString())["file"], Json("root:/exp-b/run1/data.csv"));
  }

  // A node's editor: Cancel keeps the dialog open with what was typed and
  // saves nothing; Update saves with the paths rewritten.
  void nodeEditorsAskBeforeTheirRename() {
    Project p;
    auto root = dorv::controller::DorvParser::parse_as_project(p.path().toStdString());
    std::shared_ptr<dorv::controller::Container> exp_b;
    // Found by id, which is the full folder path, so the order of the children does not matter.
    for (const auto& child : root->children) {
      if (child->id() == p.path("exp-b").toStdString()) exp_b = child;
    }
    QVERIFY(exp_b && exp_b->assets.size() == 1);
    ContainerNode node(exp_b, p.path());

    node.open_asset(exp_b->assets[0]);
    FormDialog* dialog = testing::find_form_dialog<DorvAssetProperties>(&node);
    QVERIFY(dialog);
    dialog->form<DorvAssetProperties>()->nameField()->setText("run-1");
    dialog->form<DorvAssetProperties>()->renameBox()->setChecked(true);
    QString asked;
    answer_next_box(QStringLiteral("Cancel"), &asked);
    dialog->submit();
    QVERIFY(asked.contains("exp-a/ref/_asset.json: root:/exp-b/run1/data.csv"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->errorText(), QStringLiteral("Nothing saved: the rename was cancelled."));
    QCOMPARE(dialog->form<DorvAssetProperties>()->nameField()->text(), QStringLiteral("run-1"));
    QCOMPARE(p.json("exp-b/run1/_asset.json")["name"], Json("run1"));
    // The same open dialog is submitted again, which shows that a cancelled question leaves it
    // usable.
    answer_next_box(QStringLiteral("Update them"), &asked);
    dialog->submit();
    QCOMPARE(p.json("exp-b/run-1/_asset.json")["name"], Json("run-1"));
    QCOMPARE(p.json("exp-a/ref/_asset.json")["file"], Json("root:/exp-b/run-1/data.csv"));
    QCOMPARE(p.json("exp-a/abs/_asset.json")["file"], Json(p.path("exp-b/run-1/data.csv").toStdString()));
    // Carries out pending deleteLater() calls now, as the test does not return to the event loop
    // before it opens the next dialog.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    node.open_editor();
    dialog = testing::find_form_dialog<DorvContainerProperties>(&node);
    QVERIFY(dialog);
    dialog->form<DorvContainerProperties>()->nameField()->setText("exp-c");
    dialog->form<DorvContainerProperties>()->renameBox()->setChecked(true);
    answer_next_box(QStringLiteral("Update them"), &asked);
    dialog->submit();
    // Still three after the first rename: the script, ref and abs, the last two now leading into
    // exp-b/run-1.
    QVERIFY2(asked.startsWith("3 stored paths in 3 files"), qPrintable(asked));
    QCOMPARE(node.id(), p.path("exp-c"));
    // Both renames add up: root:/exp-b/run1 became root:/exp-b/run-1 and then root:/exp-c/run-1.
    QCOMPARE(p.json("exp-a/ref/_asset.json")["file"], Json("root:/exp-c/run-1/data.csv"));
    QCOMPARE(p.json("_scripts.json")[0]["script"], Json("exp-c/clean.py"));
  }

  void bulkRenameUpdatesThePathsOnlyWhenAsked_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("update") << QStringLiteral("Update them");
    QTest::newRow("cancel") << QStringLiteral("Cancel");
  }
  void bulkRenameUpdatesThePathsOnlyWhenAsked() {
    QFETCH(QString, button);
    Project p;
    QSettings().setValue("project/rename_folder", true);
    QWidget owner;
    // The two depend on each other: exp-a holds the paths that lead into run1, and is renamed
    // itself in the same save.
    std::vector<QString> selected{p.path("exp-b/run1"), p.path("exp-a")};
    BulkActions::View view;
    // The callbacks capture locals by reference, so `selected` and the Project are declared before
    // the actions that use them.
    view.selected_class = [] { return std::optional<Resource>(Resource::standard_resource); };
    view.get_selected = [&](std::optional<Resource>) { return selected; };
    view.root = [&] { return p.path(); };
    view.reinitialize_tree = [] {};
    BulkActions actions(&owner, view);
    QStringList messages;
    connect(&actions, &BulkActions::message, this, [&](const Message& m) { messages << m.message; });
    FormDialog* dialog = actions.bulk_edit_properties();
    // One name for both is no clash, as their folders have different parents: exp-b/Run and Run.
    dialog->form<PropertiesBulkEditor>()->nameField()->setText("Run");
    // First how many resources change, then the stored paths.
    QStringList texts;
    // The answers are used in order, one for each box: "Change" confirms the count, and the row's
    // button answers the question on stored paths.
    testing::answerMessageBoxes({"Change", button}, &texts);
    dialog->submitButton()->click();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], QString("Change 2 resources?"));
    const QString asked = texts[1];
    QVERIFY2(asked.contains("exp-a/ref/_asset.json: root:/exp-b/run1/data.csv"), qPrintable(asked));
    // The first box was already confirmed, yet cancelling the second must leave both resources and
    // the path in ref as they were.
    if (button == "Cancel") {
      QCOMPARE(messages, QStringList{"Nothing saved: the rename was cancelled."});
      QCOMPARE(p.json("exp-b/run1/_asset.json")["name"], Json("run1"));
      QCOMPARE(p.json("exp-a/_container.json")["name"], Json("exp-a"));
      QCOMPARE(p.json("exp-a/ref/_asset.json")["file"], Json("root:/exp-b/run1/data.csv"));
      return;
    }
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join("\n")));
    // Both renamed, the Asset first: the paths into it follow it, and their
    // files the Container that holds them.
    QCOMPARE(p.json("exp-b/Run/_asset.json")["name"], Json("Run"));
    QCOMPARE(p.json("Run/_container.json")["name"], Json("Run"));
    // Two changes meet here: the file moved from exp-a/ref to Run/ref, and the path in it went
    // from run1 to Run.
    QCOMPARE(p.json("Run/ref/_asset.json")["file"], Json("root:/exp-b/Run/data.csv"));
    QCOMPARE(p.json("Run/abs/_asset.json")["file"], Json(p.path("exp-b/Run/data.csv").toStdString()));
  }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(StoredPathsPromptTest)
#include "stored_paths_prompt_test.moc"
