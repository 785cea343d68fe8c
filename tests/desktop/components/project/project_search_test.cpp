// The project view's search panel and bulk bar driven like a user: criteria
// typed into the form, an operation ticked, Search clicked; a bulk button
// clicked and its dialog submitted, with the files checked on disk.
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "core/json.hpp"
#include "desktop/components/bulk/tags_bulk_editor.hpp"
#include "desktop/components/project/bulk_edit_bar.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project/search_panel.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/search/resource_search_widget.hpp"
#include "desktop/lib/css_class.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::Resource;
using dorv::core::Json;

namespace {

// root > exp_1 (Asset x), exp_2 (Asset y), other.
void write_project(const testing::TempFolder& folder) {
  // The root gets no tags, so a search for the tag "t" can only match its three children.
  folder.write("_container.json", R"({"name": "root"})");
  for (const char* name : {"exp_1", "exp_2", "other"})
    folder.write(QString("%1/_container.json").arg(name), QByteArray(R"({"name": ")") + name + R"(", "tags": ["t"]})");
  // The Assets are named x and y, so a name pattern such as "exp_.*" matches their Containers but
  // not them. The data file they point to is not written.
  folder.write("exp_1/x/_asset.json", R"({"name": "x", "file": "d.csv"})");
  folder.write("exp_2/y/_asset.json", R"({"name": "y", "file": "d.csv"})");
}

// Members are built in the order they are declared: the folder, the view, then the spy that needs
// the view. They are destroyed in reverse, so the view is gone before the folder it shows. Keep
// that order when adding members.
struct Fixture {
  Fixture() : messages(&view, &DorvProject::message) {
    write_project(folder);
    view.resize(900, 700);
    view.document()->open(folder.path());
    // Reading goes on after open() returns. Without this wait a test could look up nodes or select
    // ids before the tree has them.
    testing::wait_until_read(*view.document());
  }
  testing::TempFolder folder;
  DorvProject view;
  QSignalSpy messages;

  // Ids start from the tree's own root path rather than the folder's, so they are spelled as the
  // view spells them. selected() goes the other way and gives "exp_2/y" back.
  QString id(const QString& relative) const { return view.tree()->root_path() + "/" + relative; }
  QStringList selected(Resource kind) const {
    QStringList names;
    for (const QString& id : view.get_selected(kind)) names << QDir(view.tree()->root_path()).relativeFilePath(id);
    return names;
  }
  // Buttons are found by their visible text. A text that no button has clicks nothing and reports
  // nothing, so a renamed label shows up only in a later comparison.
  void tick(QButtonGroup* group, const QString& text) {
    for (auto* button : group->buttons()) {
      if (button->text() == text) button->click();
    }
  }
  // The index must be below messages.count(), so compare the count before asking for a message.
  Message message(int index) const { return messages.at(index).at(0).value<Message>(); }
  // Reads the bytes on disk, not the open document, so a change that was never saved does not
  // pass.
  Json file(const QString& relative) const {
    QFile in(folder.file(relative));
    in.open(QIODevice::ReadOnly);
    return Json::parse(in.readAll().toStdString());
  }
};

}  // namespace

class ProjectSearchTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // Runs before each test and each data row, so no setting saved by one carries over into the
  // next.
  void init() { QSettings().clear(); }

  // The panel stays open with its query and operation, so the next search
  // can build on the last one.
  void searchSelectsAndKeepsThePanel() {
    Fixture f;
    // An Asset selected beforehand gives Union something to keep: the search below is limited to
    // Containers and must leave exp_2/y selected.
    f.view.select_asset(f.id("exp_2"), f.id("exp_2/y"));
    f.view.toggle_search_and_select(true);
    ResourceSearchWidget* form = f.view.searchForm();
    form->nameField()->setText("exp_.*");
    f.tick(form->resourceFilter(), "Containers");
    f.tick(f.view.searchPanel()->operations(), "Union");
    QTest::mouseClick(f.view.searchPanel()->searchButton(), Qt::LeftButton);
    // In the order the tree lists them.
    QStringList containers = f.selected(Resource::container);
    // Sorting frees the comparison from the order in which the tree lists the folders.
    containers.sort();
    QCOMPARE(containers, (QStringList{"exp_1", "exp_2"}));
    QCOMPARE(f.selected(Resource::asset), QStringList{"exp_2/y"});
    QVERIFY(f.view.searchPanel()->isVisibleTo(&f.view));
    QCOMPARE(f.view.searchToggle()->text(), QString("<"));
    QCOMPARE(form->nameField()->text(), QString("exp_.*"));
    QCOMPARE(form->resourceFilter()->checkedButton()->text(), QString("Containers"));
    QCOMPARE(f.view.searchPanel()->operation(), dorv::desktop::SelectionOperation::union_);
    QVERIFY(f.view.bulkBar()->isVisibleTo(&f.view));
    QCOMPARE(f.messages.count(), 0);
    // The nodes show it.
    QVERIFY(hasCssClass(f.view.tree()->states().at(f.id("exp_1")).widget, "selected"));

    // The same query again, now subtracting: one click.
    form->nameField()->setText("exp_1");
    // The Containers filter is still ticked from the first search. {exp_1, exp_2} minus {exp_1}
    // leaves exp_2.
    f.tick(f.view.searchPanel()->operations(), "Subtract");
    QTest::mouseClick(f.view.searchPanel()->searchButton(), Qt::LeftButton);
    QCOMPARE(f.selected(Resource::container), QStringList{"exp_2"});
    QVERIFY(f.view.searchPanel()->isVisibleTo(&f.view));
  }

  // Criteria that cannot be read or used keep the selection, the panel and what was typed.
  void badCriteriaChangeNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("metadata");
    QTest::addColumn<QString>("text");
    QTest::newRow("metadata not JSON") << ""
                                       << "{mass: "
                                       << "Invalid search criteria. Metadata is not valid JSON";
    // The expected text is only the start of the message, as the details of the expression error
    // follow it. That is why the test uses startsWith.
    QTest::newRow("invalid expression")
        << "exp_("
        << ""
        << "Invalid search criteria. A regular expression you tried to use was invalid. In \"Name\": ";
  }
  void badCriteriaChangeNothing() {
    QFETCH(QString, name);
    QFETCH(QString, metadata);
    QFETCH(QString, text);
    Fixture f;
    f.view.select_container(f.id("other"));
    f.view.toggle_search_and_select(true);
    f.view.searchForm()->nameField()->setText(name);
    f.view.searchForm()->metadataBox()->setPlainText(metadata);
    // Intersect makes the check strict: if bad criteria were taken as matching nothing, the
    // selection would become empty instead of staying at "other".
    f.tick(f.view.searchPanel()->operations(), "Intersect");
    QTest::mouseClick(f.view.searchPanel()->searchButton(), Qt::LeftButton);
    QCOMPARE(f.messages.count(), 1);
    QVERIFY2(f.message(0).message.startsWith(text), qPrintable(f.message(0).message));
    QCOMPARE(f.selected(Resource::container), QStringList{"other"});
    QVERIFY(f.view.searchPanel()->isVisibleTo(&f.view));
    QCOMPARE(f.view.searchForm()->nameField()->text(), name);
    QCOMPARE(f.view.searchPanel()->operation(), dorv::desktop::SelectionOperation::intersect);
  }

  // The panel counts what the search left selected: Intersect keeps the
  // selected matches, and a search that fails leaves no count behind.
  void resultCountsTheSelection() {
    Fixture f;
    f.view.toggle_search_and_select(true);
    QLabel* result = f.view.searchPanel()->resultLabel();
    // Sets only the name and the operation. The resource filter, tags and metadata stay as the
    // last step left them, so callers clear what they no longer want.
    const auto search = [&](const QString& operation, const QString& name) {
      f.view.searchForm()->nameField()->setText(name);
      f.tick(f.view.searchPanel()->operations(), operation);
      QTest::mouseClick(f.view.searchPanel()->searchButton(), Qt::LeftButton);
    };
    f.tick(f.view.searchForm()->resourceFilter(), "Containers");
    search("Select", "exp_1");
    // Select replaces the selection with the matches, so one number says it all. The other
    // operations add a second count for what is selected afterwards.
    QCOMPARE(result->text(), QString("1 Container matched."));
    search("Union", "other");
    QCOMPARE(result->text(), QString("1 Container matched. 2 Containers selected."));
    QCOMPARE(f.view.selectedContainers().size(), 2);
    // Both selected Containers carry the tag: both stay.
    f.view.searchForm()->nameField()->clear();
    f.view.searchForm()->tagsField()->setText("t");
    f.tick(f.view.searchPanel()->operations(), "Intersect");
    QTest::mouseClick(f.view.searchPanel()->searchButton(), Qt::LeftButton);
    QCOMPARE(f.view.selectedContainers().size(), 2);
    // All three children carry "t", yet the count is 2: under Intersect only matches within the
    // selection {exp_1, other} are counted.
    QCOMPARE(result->text(), QString("2 Containers matched. 2 Containers selected."));
    f.view.searchForm()->tagsField()->clear();
    search("Intersect", "other");
    QCOMPARE(f.selected(Resource::container), QStringList{"other"});
    QCOMPARE(result->text(), QString("1 Container matched. 1 Container selected."));
    search("Subtract", "other");
    // {other} minus {other} is empty, and the panel says so in words rather than with a zero.
    QCOMPARE(result->text(), QString("1 Container matched. Nothing is selected."));

    // Two ways to fail: the empty metadata goes with the broken name "exp_(", the broken metadata
    // with the valid name "exp_1".
    for (const QString& metadata : {QString(), QString("{mass: ")}) {
      // A search that works comes first, so that there is a count for the failing one to remove.
      search("Select", "exp_1");
      QVERIFY(!result->text().isEmpty());
      f.view.searchForm()->metadataBox()->setPlainText(metadata);
      search("Select", metadata.isEmpty() ? "exp_(" : "exp_1");
      QVERIFY2(result->text().isEmpty(), qPrintable(result->text()));
      // Must be emptied again, or broken metadata would also fail any later search.
      f.view.searchForm()->metadataBox()->clear();
    }
    // One message for each failing search; the successful ones add none.
    QCOMPARE(f.messages.count(), 2);
  }

  void bulkTagsFromTheBar() {
    Fixture f;
    f.view.select_container(f.id("exp_1"));
    f.view.select_container(f.id("other"));
    QPushButton* button = nullptr;
    // The bar's buttons are searched by text, and the pointer stays null when none reads "Tags",
    // which the check below catches before the click.
    for (auto* candidate : f.view.bulkBar()->findChildren<QPushButton*>()) {
      if (candidate->text() == "Tags") button = candidate;
    }
    QVERIFY(button);
    button->click();
    // click() returns with the dialog still open, so the test can find it and fill it in.
    FormDialog* dialog = testing::find_form_dialog<TagsBulkEditor>(&f.view);
    QVERIFY(dialog);
    // One submit both adds and removes: ["t"] plus "bulk" minus "t" gives ["bulk"] in each
    // selected Container.
    dialog->form<TagsBulkEditor>()->addField()->setText("bulk");
    dialog->form<TagsBulkEditor>()->removeField()->setText("t");
    dialog->submitButton()->click();
    QCOMPARE(f.file("exp_1/_container.json")["tags"], Json::parse(R"(["bulk"])"));
    QCOMPARE(f.file("other/_container.json")["tags"], Json::parse(R"(["bulk"])"));
    // exp_2 was not selected, so its file must still hold the old tag.
    QCOMPARE(f.file("exp_2/_container.json")["tags"], Json::parse(R"(["t"])"));
    // The tree was reloaded with the selection kept.
    QCOMPARE(f.selected(Resource::container), (QStringList{"exp_1", "other"}));
    QCOMPARE(f.messages.count(), 0);
  }
};

// Supplies main() with the application object that widgets need. The moc file included after it
// has to follow the class, since Q_OBJECT is used in a source file here.
QTEST_MAIN(ProjectSearchTest)
#include "project_search_test.moc"
