// The project view: the click rules on real nodes and Asset labels, the
// bulk bar's pages, re-initialising with resources gone from disk, unreadable
// Containers, changes on disk shown without Refresh, where the view starts and
// how it scrolls, the side panel, and analyses with the real `dorv` program, a failing and a sleeping
// script, and a missing shell that falls back to the in-process run.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QWheelEvent>

#include "desktop/analysis/status_worker.hpp"
#include "desktop/components/metadata/container_preview_combo_box.hpp"
#include "desktop/components/project/analysis_controls.hpp"
#include "desktop/components/project/bulk_edit_bar.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project/search_panel.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/project_tree/node_texts.hpp"
#include "desktop/components/project_tree/unreadable_node.hpp"
#include "desktop/components/search/resource_search_widget.hpp"
#include "desktop/document/project_document.hpp"
#include "desktop/document/project_watcher.hpp"
#include "desktop/lib/css_class.hpp"
#include "support/gui_support.hpp"
#include "support/real_dorv.hpp"

using namespace dorv::desktop;
using dorv::controller::ContainerFields;
using dorv::controller::Resource;
using dorv::desktop::AnalysisState;

namespace {

// Set as the application's double-click interval in initTestCase(). Waits after a click last three
// times this, 120 ms, so the time in which a second click could still follow has passed before
// anything is compared.
constexpr int interval_ms = 40;
// Handed to the view's constructor by Fixture. failingScriptIsReducedToItsMessage() also waits
// three times this, 300 ms, to see that no second message follows the first.
constexpr int io_timeout_ms = 100;
// An upper bound for polling, not a delay: the QTRY macros go on as soon as their condition holds,
// so the full minute passes only when a test is about to fail.
constexpr int generous_ms = 60000;

// root > a (Assets x, y), b (Asset z), c.
void write_project(const testing::TempFolder& folder) {
  folder.write("_container.json", R"({"name": "root"})");
  // The name in the file equals the folder's name, so a test can use "a" both for the path and for
  // the name the search looks at.
  for (const char* name : {"a", "b", "c"})
    folder.write(QString("%1/_container.json").arg(name), QByteArray(R"({"name": ")") + name + R"("})");
  for (const char* asset : {"a/x", "a/y", "b/z"}) {
    // right(1) takes the last character as the name, so "a/x" becomes an Asset named "x". This
    // works for Assets with one-letter folders; a longer one would get a cut name.
    folder.write(QString("%1/_asset.json").arg(asset),
                 R"({"name": ")" + QByteArray(asset).right(1) + R"(", "file": "d.csv"})");
    folder.write(QString("%1/d.csv").arg(asset), "1,2\n");
  }
}

// A script for `container` (relative, "" for the root) whose body is `body`.
void write_script(const testing::TempFolder& folder, const QString& container, const QByteArray& body) {
  // For the root the prefix is empty, giving "_scripts.json" rather than "/_scripts.json"; for "a"
  // it gives "a/_scripts.json".
  const QString prefix = container.isEmpty() ? QString() : container + "/";
  // The script named here must be the file written on the next line, and autorun is on so that an
  // analysis picks it up without further settings.
  folder.write(prefix + "_scripts.json", R"([{"script": "s.py", "priority": 0, "autorun": true}])");
  folder.write(prefix + "s.py", body);
}

using testing::RealDorvOnPath;

// Opens the small project in a fresh folder and returns from its constructor once it is read. The
// helpers turn short names such as "a" or "a/x" into ids, nodes and labels, so tests can state
// selections as plain lists. The view is not shown here, which is why tests ask isVisibleTo(&view)
// rather than isVisible().
struct Fixture {
  // The spy is attached before the document is opened, so messages sent while loading are counted
  // too. Tests that expect a count of 0 or 1 rely on this.
  Fixture() : view(nullptr, io_timeout_ms), messages(&view, &DorvProject::message) {
    write_project(folder);
    view.resize(900, 700);
    view.document()->open(folder.path());
    // Reading runs in the background. Without this wait the tree's states would not hold the ids
    // yet, and the at() lookups in node() and label() would throw.
    testing::wait_until_read(*view.document());
    // Asset labels are shown, so clicks reach them as a user's would.
    view.previewBox()->setCurrentType(ContainerFields::assets);
  }
  // Declaration order matters: members are built top to bottom and destroyed in reverse, so the
  // folder exists before the view opens it and outlives the view, and the spy goes before the view
  // it listens to.
  testing::TempFolder folder;
  DorvProject view;
  QSignalSpy messages;

  // An id is the path of the resource's folder: "a/x" becomes the root path plus "/a/x". The empty
  // name stands for the root itself, without a trailing slash.
  QString id(const QString& relative) const {
    return relative.isEmpty() ? view.tree()->root_path() : view.tree()->root_path() + "/" + relative;
  }
  QString relative(const QString& id) const { return QDir(view.tree()->root_path()).relativeFilePath(id); }
  // The cast is unchecked and holds only for a Container that could be read. An unreadable one
  // sits in the same map as an UnreadableNode, so tests look at those through states() and
  // qobject_cast. An unknown id throws in at().
  ContainerNode* node(const QString& relative) const {
    return static_cast<ContainerNode*>(view.tree()->states().at(id(relative)).widget.data());
  }
  // "a/x": the label of Asset x in Container a.
  QLabel* label(const QString& asset) const {
    // The part before the first slash is taken as the Container, so this suits Assets directly
    // inside a top-level Container. The result is null while the label has not been made yet.
    return node(asset.section('/', 0, 0))->assetStates().at(id(asset)).widget;
  }
  QWidget* target(const QString& name) const {
    // A slash means an Asset, here and in select(). A nested Container such as "c/deep" would
    // therefore be taken for an Asset and must be reached by its id instead.
    return name.contains(QLatin1Char('/')) ? static_cast<QWidget*>(label(name)) : node(name);
  }
  // Calls the view directly, without mouse events, so no click rule applies: each call adds to
  // what is selected. The order of the names is kept and shows up in what selected() returns.
  void select(const QStringList& names) {
    for (const QString& name : names) {
      if (name.contains('/')) {
        view.select_asset(id(name.section('/', 0, 0)), id(name));
      } else {
        view.select_container(id(name));
      }
    }
  }
  // Keeps the order the view reports, so comparing with a list checks the order of selection as
  // well as its content.
  QStringList selected(Resource kind) const {
    QStringList names;
    for (const QString& selected : view.get_selected(kind)) names << relative(selected);
    return names;
  }
  Message message(int index) const { return messages.at(index).at(0).value<Message>(); }
  QString button_text() const { return view.analysisControls()->button()->text(); }
  // What a load starts in the background (watching the folders, reading the
  // status) ends before the clicks, so none of it lands mid-click.
  void settle() {
    QTRY_VERIFY_WITH_TIMEOUT(view.watcher()->settled(), generous_ms);
    QTRY_VERIFY_WITH_TIMEOUT(!view.statusWorker()->busy(), generous_ms);
    // One more pause of 120 ms, longer than the double-click interval, for events that were queued
    // when the two conditions above became true.
    QTest::qWait(interval_ms * 3);
  }
};

// A click decided while `modifiers` are held.
void click(QWidget* target, QWidget* keys, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  // The key goes to the view while the mouse event goes to the target. It is pressed before the
  // click and held through the wait, because the click is decided only after the double-click
  // interval and Ctrl must still be down then.
  if (modifiers & Qt::ControlModifier) QTest::keyPress(keys, Qt::Key_Control, modifiers);
  QTest::mouseClick(target, button, modifiers);
  // Turns the event loop for 120 ms, three times the 40 ms interval, so the delayed single click
  // has been handled when this returns.
  QTest::qWait(interval_ms * 3);
  // Released only after the decision. Leaving it out would let a held Ctrl leak into what the view
  // does next.
  if (modifiers & Qt::ControlModifier) QTest::keyRelease(keys, Qt::Key_Control, Qt::NoModifier);
}

}  // namespace

// Qt Test runs the private slots below as tests, and a slot ending in _data supplies the rows for
// the slot of the same name. Tests build their own view and folder, so they can run alone or in
// another order; the shared parts are the application's click interval and the settings.
class DorvProjectTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // Shortens the interval for the whole application, once, before the first test. With the usual
  // system value the 120 ms waits would end before a single click is decided.
  void initTestCase() { QApplication::setDoubleClickInterval(interval_ms); }
  // Runs before each test and each data row. It matters because
  // missingShellFallsBackInProcessOnTheSameRoot() stores a shell path that does not exist, which
  // would otherwise reach later analyses.
  void init() { QSettings().clear(); }

  void rootNotFoundUntilAContainerIsTheRoot() {
    DorvProject view;
    QCOMPARE(view.treeStack()->currentIndex(), int(DorvProject::root_not_found_page));
    testing::TempFolder plain;
    plain.write("file.txt", "x");
    view.document()->open(plain.path());
    QVERIFY(testing::wait_until_read(*view.document()));
    // A folder without a Container file is read successfully and still has no root, so the page
    // stays the same as with no document at all.
    QCOMPARE(view.treeStack()->currentIndex(), int(DorvProject::root_not_found_page));
    write_project(plain);
    view.reinitialize_tree();
    QVERIFY(testing::wait_until_read(*view.document()));
    QCOMPARE(view.treeStack()->currentIndex(), int(DorvProject::tree_page));
    // Four states are the root, a, b and c. Assets are not counted here; they live in the
    // assetStates() of their node.
    QCOMPARE(view.tree()->states().size(), std::size_t(4));
  }

  // Each row: the selection before, a click, the selection after. Names are
  // Containers ("a") or Assets ("a/x").
  void clickRules_data() {
    // Names and types of the columns must match the QFETCH lines of clickRules(), and each row
    // must stream its values in this order.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QStringList>("containers");
    QTest::addColumn<QStringList>("assets");
    const auto plain = Qt::KeyboardModifiers(Qt::NoModifier);
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto left = Qt::LeftButton;
    // Clicking a Container that was not selected clears both kinds: b and the Asset a/x go, and a
    // is left.
    QTest::newRow("plain click selects it alone")
        << QStringList{"b", "a/x"} << "a" << left << plain << QStringList{"a"} << QStringList{};
    QTest::newRow("second plain click deselects")
        << QStringList{"a"} << "a" << left << plain << QStringList{} << QStringList{};
    // With two Containers selected, a plain click on one of them narrows the selection to it. It
    // deselects only when it was the sole Container, as in the row before.
    QTest::newRow("plain click on one of two")
        << QStringList{"a", "b"} << "a" << left << plain << QStringList{"a"} << QStringList{};
    QTest::newRow("ctrl adds a Container")
        << QStringList{"a", "a/x"} << "b" << left << ctrl << QStringList{"a", "b"} << QStringList{"a/x"};
    QTest::newRow("ctrl removes a Container")
        << QStringList{"a", "b", "a/x"} << "a" << left << ctrl << QStringList{"b"} << QStringList{"a/x"};
    // Deselecting the sole Container touches Containers only: from a and a/x, the Asset a/x stays.
    // This differs from selecting a new one, which clears Assets as well.
    QTest::newRow("Container clear keeps Assets")
        << QStringList{"a", "a/x"} << "a" << left << plain << QStringList{} << QStringList{"a/x"};
    // Assets differ from Containers here: a plain click on a selected Asset clears all of them,
    // even with another selected. From a/x and b/z nothing is left, where two Containers would
    // have left the clicked one.
    QTest::newRow("Asset click clears Assets of all Containers")
        << QStringList{"a/x", "b/z"} << "a/x" << left << plain << QStringList{} << QStringList{};
    QTest::newRow("Asset clear keeps Containers")
        << QStringList{"b", "a/x"} << "a/x" << left << plain << QStringList{"b"} << QStringList{};
    // A click on an Asset that was not selected clears Containers too, so a and b/z both give way
    // to a/x.
    QTest::newRow("plain Asset click selects it alone")
        << QStringList{"a", "b/z"} << "a/x" << left << plain << QStringList{} << QStringList{"a/x"};
    QTest::newRow("Asset of another Container")
        << QStringList{"a/x"} << "b/z" << left << plain << QStringList{} << QStringList{"b/z"};
    QTest::newRow("ctrl adds an Asset") << QStringList{"c", "a/x"} << "a/y" << left << ctrl << QStringList{"c"}
                                        << QStringList{"a/x", "a/y"};
    QTest::newRow("ctrl removes an Asset")
        << QStringList{"b", "a/x", "a/y"} << "a/x" << left << ctrl << QStringList{"b"} << QStringList{"a/y"};
    // Buttons other than the left change nothing, whether the target is selected or not, and
    // whether Ctrl is held or not; the four rows from here on cover nodes and labels.
    QTest::newRow("right click on a node")
        << QStringList{"a", "a/x"} << "b" << Qt::RightButton << plain << QStringList{"a"} << QStringList{"a/x"};
    QTest::newRow("middle click on a node")
        << QStringList{"a"} << "a" << Qt::MiddleButton << plain << QStringList{"a"} << QStringList{};
    QTest::newRow("right click on a label")
        << QStringList{"a/x"} << "a/x" << Qt::RightButton << ctrl << QStringList{} << QStringList{"a/x"};
    QTest::newRow("middle click on a label")
        << QStringList{"b"} << "a/y" << Qt::MiddleButton << plain << QStringList{"b"} << QStringList{};
  }

  void clickRules() {
    QFETCH(QStringList, before);
    QFETCH(QString, clicked);
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QStringList, containers);
    QFETCH(QStringList, assets);
    Fixture f;
    // Comes before the selection is made: a reload landing between the click and its delayed
    // decision could replace the widget that was clicked.
    f.settle();
    f.select(before);
    click(f.target(clicked), &f.view, button, modifiers);
    QCOMPARE(f.selected(Resource::container), containers);
    QCOMPARE(f.selected(Resource::asset), assets);
    // Exactly the selected resources look selected.
    for (const QString name : {"", "a", "b", "c"})
      QCOMPARE(hasCssClass(f.node(name), "selected"), containers.contains(name));
    for (const QString name : {"a/x", "a/y", "b/z"})
      QCOMPARE(hasCssClass(f.label(name), "selected"), assets.contains(name));
  }

  void doubleClickSelectsNothing() {
    Fixture f;
    QTest::mouseDClick(f.node("a"), Qt::LeftButton);
    // Gives a delayed single click time to show itself. Checking at once would pass even if the
    // first half of the double click were going to select the node later.
    QTest::qWait(interval_ms * 3);
    QVERIFY(f.view.get_selected().isEmpty());
  }

  void bulkBarPages_data() {
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<bool>("bar");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("nothing") << QStringList{} << false << QStringList{};
    QTest::newRow("one Container") << QStringList{"a"} << false << QStringList{};
    QTest::newRow("one Asset") << QStringList{"a/x"} << false << QStringList{};
    // The bar needs two selected resources, counted over both kinds. Its buttons then depend on
    // the mix: Scripts and Add Asset for Containers alone, File for Assets alone, and the three
    // shared edits for both together.
    QTest::newRow("two Containers") << QStringList{"a", "c"} << true
                                    << QStringList{"Properties", "Tags", "Metadata", "Scripts", "Add Asset"};
    QTest::newRow("two Assets of two Containers")
        << QStringList{"a/x", "b/z"} << true << QStringList{"Properties", "Tags", "Metadata", "File"};
    QTest::newRow("a Container and an Asset")
        << QStringList{"a", "a/x"} << true << QStringList{"Properties", "Tags", "Metadata"};
  }

  void bulkBarPages() {
    QFETCH(QStringList, selection);
    QFETCH(bool, bar);
    QFETCH(QStringList, buttons);
    Fixture f;
    f.select(selection);
    QCOMPARE(f.view.bulkBar()->isVisibleTo(&f.view), bar);
    // With the bar hidden its buttons are hidden with it, so there is nothing further to compare.
    if (!bar) return;
    QStringList shown;
    // The order of this list sets the order of `shown`, so the expected lists in the data rows
    // must follow it.
    for (const QString text : {"Properties", "Tags", "Metadata", "Scripts", "Add Asset", "File"})
      if (f.view.bulkBar()->button(text)->isVisibleTo(&f.view)) shown << text;
    QCOMPARE(shown, buttons);
  }

  void selectionKindsAndOrder() {
    Fixture f;
    QCOMPARE(f.view.selected_class(), std::nullopt);
    // b/z is given twice on purpose: selecting it again neither removes it nor adds a second
    // entry, nor moves it. Containers come out as c, a. Among Assets, b was touched first, so b/z
    // precedes a/y and a/x, which keep their own order.
    f.select({"b/z", "c", "a/y", "a", "b/z", "a/x"});
    // A mix of both kinds is reported as standard_resource, and an empty selection as no value at
    // all.
    QCOMPARE(f.view.selected_class(), Resource::standard_resource);
    // Containers in selection order, then Assets Container by Container.
    QStringList all;
    for (const QString& id : f.view.get_selected()) all << f.relative(id);
    QCOMPARE(all, (QStringList{"c", "a", "b/z", "a/y", "a/x"}));
    f.view.clear_all_selections();
    QCOMPARE(f.view.selected_class(), std::nullopt);
    // Containers stay in the Asset map, with nothing selected.
    QCOMPARE(f.view.selectedAssets().size(), std::size_t(2));
    QVERIFY(!f.view.bulkBar()->isVisibleTo(&f.view));
  }

  void bulkButtonsReachTheirActions() {
    Fixture f;
    const std::pair<QString, void (BulkEditBar::*)()> buttons[] = {
        {"Properties", &BulkEditBar::bulk_edit_properties}, {"Tags", &BulkEditBar::bulk_edit_tags},
        {"Metadata", &BulkEditBar::bulk_edit_metadata},     {"Scripts", &BulkEditBar::bulk_edit_scripts},
        {"Add Asset", &BulkEditBar::bulk_add_asset},        {"File", &BulkEditBar::bulk_edit_asset_file}};
    for (const auto& [text, signal] : buttons) {
      // A new spy for each button, so every count starts at 0. click() also works on a button that
      // is not on screen, so no selection is needed to bring the bar up first.
      QSignalSpy spy(f.view.bulkBar(), signal);
      f.view.bulkBar()->button(text)->click();
      QCOMPARE(spy.count(), 1);
    }
  }

  void reinitialisingDropsWhatIsGone() {
    Fixture f;
    f.select({"a", "b", "a/x", "a/y", "b/z"});
    // Kept only to compare addresses after the reload; the node may be gone by then, so it must
    // not be dereferenced.
    ContainerNode* old_a = f.node("a");
    // Removes b with its Asset b/z, and a/y inside a Container that stays. Of the five selected
    // resources a and a/x remain, which covers losing a whole Container as well as losing one
    // Asset.
    QVERIFY(QDir(f.folder.file("b")).removeRecursively());
    QVERIFY(QDir(f.folder.file("a/y")).removeRecursively());
    f.view.reinitialize_tree();
    QVERIFY(testing::wait_until_read(*f.view.document()));
    QVERIFY(f.node("a") != old_a);
    QCOMPARE(f.selected(Resource::container), QStringList{"a"});
    QCOMPARE(f.selected(Resource::asset), QStringList{"a/x"});
    // The entry for b must leave the map altogether. This is unlike clear_all_selections(), which
    // keeps the Containers as empty entries.
    QCOMPARE(f.view.selectedAssets().size(), std::size_t(1));
    QVERIFY(hasCssClass(f.node("a"), "selected"));
    QVERIFY(hasCssClass(f.label("a/x"), "selected"));
    QVERIFY(!hasCssClass(f.node("c"), "selected"));
    // A Container and an Asset: the bar with the shared edits only.
    QVERIFY(f.view.bulkBar()->isVisibleTo(&f.view));
    QVERIFY(!f.view.bulkBar()->kindStack()->isVisibleTo(&f.view));
    QCOMPARE(f.messages.count(), 0);
  }

  // Asset labels are made when the Assets page is first shown.
  void assetSelectedBeforeItsLabelExists() {
    Fixture f;
    // Fixture has already shown the Assets page, so its labels exist. Turning the preview off and
    // building the tree again gives nodes whose labels have not been made.
    f.view.previewBox()->setCurrentType(std::nullopt);
    f.view.reinitialize_tree();
    QVERIFY(testing::wait_until_read(*f.view.document()));
    // The Asset has its state already and only the widget is missing, so it can be selected; the
    // label made later has to take its look from the selection.
    QVERIFY(f.node("a")->assetStates().at(f.id("a/x")).widget == nullptr);
    f.select({"a/x", "a/y"});
    QVERIFY(f.view.bulkBar()->isVisibleTo(&f.view));
    f.view.previewBox()->setCurrentType(ContainerFields::assets);
    QVERIFY(hasCssClass(f.label("a/x"), "selected"));
    QVERIFY(hasCssClass(f.label("a/y"), "selected"));
    QVERIFY(!hasCssClass(f.label("b/z"), "selected"));
  }

  void refreshButtonReappliesTheSelection() {
    Fixture f;
    f.select({"c", "b/z"});
    f.view.refreshButton()->click();
    QVERIFY(hasCssClass(f.node("c"), "selected"));
    QVERIFY(hasCssClass(f.label("b/z"), "selected"));
  }

  void previewAndSearchPanel() {
    Fixture f;
    f.view.previewBox()->setCurrentType(ContainerFields::metadata);
    QCOMPARE(f.view.tree()->preview(), ContainerFields::metadata);
    QCOMPARE(f.node("a")->preview(), ContainerFields::metadata);
    f.view.previewBox()->setCurrentType(std::nullopt);
    QCOMPARE(f.node("a")->preview(), std::nullopt);

    QCOMPARE(f.view.searchPanel()->searchForm(), static_cast<QWidget*>(f.view.searchForm()));
    QVERIFY(!f.view.searchPanel()->isVisibleTo(&f.view));
    f.view.searchToggle()->click();
    QVERIFY(f.view.searchPanel()->isVisibleTo(&f.view));
    QCOMPARE(f.view.searchToggle()->text(), QString("<"));
    // Passing true means open, not toggle: the panel was open and stays open. The button, in
    // contrast, flips it each time.
    f.view.toggle_search_and_select(true);
    QVERIFY(f.view.searchPanel()->isVisibleTo(&f.view));
    f.view.searchToggle()->click();
    QVERIFY(!f.view.searchPanel()->isVisibleTo(&f.view));
    QCOMPARE(f.view.searchToggle()->text(), QString(">"));
    // The id in the button group is what decides the operation, so button 3 has to stay the one
    // for intersect.
    f.view.searchPanel()->operations()->button(3)->setChecked(true);
    QCOMPARE(f.view.searchPanel()->operation(), dorv::desktop::SelectionOperation::intersect);
  }

  // One Container that cannot be read: every other one is drawn and works,
  // and the search passes it by; a root that cannot be read is an error node,
  // not "Root not found".
  void unreadableContainersKeepTheProject() {
    Fixture f;
    // Shortens the pause the watcher takes before it reports a change, so the reports arrive soon
    // after the writes.
    f.view.watcher()->set_settle_ms(50);
    QSignalSpy reported(f.view.watcher(), &ProjectWatcher::changed);
    f.folder.write("b/_container.json", R"({ "name": "b", )");
    f.view.reinitialize_tree();
    QVERIFY(testing::wait_until_read(*f.view.document()));
    // The change is seen on disk too; its reload must not come mid-click.
    QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, generous_ms);
    QVERIFY(testing::wait_until_read(*f.view.document()));
    QCOMPARE(f.view.treeStack()->currentIndex(), int(DorvProject::tree_page));
    QCOMPARE(f.view.tree()->states().size(), std::size_t(4));
    QVERIFY(qobject_cast<UnreadableNode*>(f.view.tree()->states().at(f.id("b")).widget.data()));
    // b has been read twice by now, by the call above and after the watcher's report, yet the same
    // error is told once.
    QCOMPARE(f.messages.count(), 1);
    QCOMPARE(
        f.message(0).message,
        QString("Could not read b/_container.json: the file ends before its JSON is complete (line 1, column 16)."));
    click(f.node("a"), &f.view, Qt::LeftButton, Qt::NoModifier);
    QCOMPARE(f.selected(Resource::container), QStringList{"a"});
    // The name is matched as a pattern: "[ac]" finds a and c. The root's name contains neither
    // letter, and b has no readable name to match.
    f.view.searchForm()->nameField()->setText("[ac]");
    f.view.search_and_select();
    QStringList found = f.selected(Resource::container);
    found.sort();  // in the order the folder lists them
    QCOMPARE(found, (QStringList{"a", "c"}));
    QCOMPARE(f.messages.count(), 1);

    f.folder.write("_container.json", R"({"name": "root",)");
    f.view.reinitialize_tree();
    QVERIFY(testing::wait_until_read(*f.view.document()));
    QCOMPARE(f.view.treeStack()->currentIndex(), int(DorvProject::tree_page));
    // With an unreadable root the tree holds that single error node; a, b and c are not drawn
    // although a and c are intact on disk.
    QCOMPARE(f.view.tree()->states().size(), std::size_t(1));
    QVERIFY(qobject_cast<UnreadableNode*>(f.view.tree()->states().at(f.id("")).widget.data()));
    QCOMPARE(f.messages.count(), 2);
    QVERIFY2(f.message(1).message.startsWith("Could not read _container.json: "), qPrintable(f.message(1).message));
  }

  // Changes made on disk by others show without Refresh, with the selection,
  // the collapsed nodes and the preview kept.
  void changesOnDiskShowWithoutRefresh() {
    Fixture f;
    f.view.watcher()->set_settle_ms(50);
    // Puts a child under c before the test proper, so that collapsing c has something to hide.
    f.folder.write("c/deep/_container.json", R"({"name": "deep"})");
    f.view.reinitialize_tree();
    QVERIFY(testing::wait_until_read(*f.view.document()));
    f.select({"a", "b/z"});
    f.view.tree()->toggle_visible(f.id("c"));
    QVERIFY(!f.view.tree()->states().at(f.id("c")).visible);

    // A new Container, as the command line writes one: folder, then file.
    QVERIFY(QDir(f.folder.path()).mkdir("d"));
    f.folder.write("d/_container.json", R"({"name": "d"})");
    QTRY_VERIFY_WITH_TIMEOUT(f.view.tree()->states().count(f.id("d")), generous_ms);
    QVERIFY(hasCssClass(f.node("a"), "selected"));
    QVERIFY(hasCssClass(f.label("b/z"), "selected"));
    QVERIFY(!f.view.tree()->states().at(f.id("c")).visible);
    // The state of a node below a collapsed one is kept, but after the reload it has no widget.
    // Code reading states() must allow for that null.
    QVERIFY(f.view.tree()->states().at(f.id("c/deep")).widget.isNull());
    QCOMPARE(f.node("d")->preview(), ContainerFields::assets);

    // A file rewritten in place, and an Asset a script adds.
    {
      QFile file(f.folder.file("a/_container.json"));
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(R"({"name": "renamed"})");
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.node("a")->nameLabel()->text(), QString("renamed"), generous_ms);
    f.folder.write("c/new/_asset.json", R"({"name": "new", "file": "n.csv"})");
    QTRY_COMPARE_WITH_TIMEOUT(f.node("c")->assetStates().size(), std::size_t(1), generous_ms);

    // Removed on disk: gone from the view and the selection.
    QVERIFY(QDir(f.folder.file("b")).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(!f.view.tree()->states().count(f.id("b")), generous_ms);
    // The Asset b/z leaves the selection because its Container is gone, while a, renamed in the
    // meantime, stays selected: selection goes by id, which is the path and not the name.
    QCOMPARE(f.selected(Resource::asset), QStringList());
    QCOMPARE(f.selected(Resource::container), QStringList{"a"});
    QCOMPARE(f.messages.count(), 0);
  }

  // A change on disk re-reads the Container whose folder it was in, and
  // only that: the rest of the tree keeps its objects and widgets, and the
  // scroll, the selection and the collapsed nodes stay.
  void aChangeOnDiskRereadsOnlyItsContainer() {
    Fixture f;
    f.view.watcher()->set_settle_ms(50);
    QSignalSpy first(f.view.watcher(), &ProjectWatcher::changed);
    f.folder.write("c/deep/_container.json", R"({"name": "deep"})");
    QTRY_COMPARE_WITH_TIMEOUT(first.count(), 1, generous_ms);
    // The new folder lies in c, so c is the Container reported, and reading it again brings c/deep
    // into the tree.
    QCOMPARE(first.at(0).at(0).toStringList(), QStringList{f.id("c")});
    QVERIFY(f.view.tree()->states().count(f.id("c/deep")));
    // The folders read a moment ago must be watched before the next write, or that change could
    // pass unseen.
    QTRY_VERIFY(f.view.watcher()->settled());
    f.select({"b", "a/x"});
    f.view.tree()->toggle_visible(f.id("c"), false);
    // Addresses taken before the change; finding the same ones afterwards shows that the root and
    // b were not built again.
    const auto* root = f.view.tree()->root().get();
    const auto* b = f.view.document()->container(f.id("b"));
    // A QPointer turns null when its widget is deleted, so a new node that happened to get the old
    // address would not pass for the old one.
    const QPointer<ContainerNode> b_node = f.node("b");
    const int across = f.view.tree()->horizontalScrollBar()->value();
    QSignalSpy changes(f.view.watcher(), &ProjectWatcher::changed);

    f.folder.write("a/_container.json", R"({"name": "renamed", "type": "site"})");
    QTRY_COMPARE_WITH_TIMEOUT(f.node("a")->nameLabel()->text(), QString("renamed"), generous_ms);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toStringList(), QStringList{f.id("a")});
    QCOMPARE(f.view.tree()->root().get(), root);
    QCOMPARE(f.view.document()->container(f.id("b")), b);
    QCOMPARE(f.node("b"), b_node.data());
    QCOMPARE(f.view.tree()->horizontalScrollBar()->value(), across);
    QCOMPARE(f.selected(Resource::container), QStringList{"b"});
    QCOMPARE(f.selected(Resource::asset), QStringList{"a/x"});
    QVERIFY(!f.view.tree()->states().at(f.id("c")).visible);

    // An Asset's file inside it: still the one Container. Two at once: both.
    changes.clear();
    // The Asset file in b/z is attributed to b, the Container around it, while the nested file is
    // attributed to c/deep and not to c. Both writes fall within the 50 ms pause and are reported
    // together.
    f.folder.write("b/z/_asset.json", R"({"name": "zed", "file": "d.csv"})");
    f.folder.write("c/deep/_container.json", R"({"name": "deeper"})");
    QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, generous_ms);
    QStringList named = changes.at(0).at(0).toStringList();
    // The order of the ids within one report is not fixed, so it is sorted before comparing.
    named.sort();
    QCOMPARE(named, (QStringList{f.id("b"), f.id("c/deep")}));
    QCOMPARE(f.view.tree()->root().get(), root);
    QCOMPARE(display_name(*f.view.document()->container(f.id("c/deep"))), QString("deeper"));
    QVERIFY(!f.view.tree()->states().at(f.id("c")).visible);
    // What was read again is watched again.
    QTRY_VERIFY(f.view.watcher()->settled());
    QVERIFY(f.view.watcher()->watched().contains(f.folder.file("c/deep/_container.json")));
    QVERIFY(f.view.watcher()->watched().contains(f.folder.file("b/z/_asset.json")));
    QCOMPARE(f.messages.count(), 0);
  }

  // The bar takes its room from the start: bringing it up moves nothing.
  void bulkBarDoesNotMoveTheTree() {
    Fixture f;
    // Positions are only meaningful once the window is laid out, so this test really shows the
    // view.
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    const QPoint before = f.view.scrollArea()->mapTo(&f.view, QPoint(0, 0));
    f.select({"a", "b"});
    QVERIFY(f.view.bulkBar()->isVisible());
    // Lets pending layout work run. Measured without this, the position could look unchanged
    // merely because the new layout had not been applied.
    QCoreApplication::processEvents();
    QCOMPARE(f.view.scrollArea()->mapTo(&f.view, QPoint(0, 0)), before);
  }

  // Every button that shows only an icon says what it does.
  void iconButtonsHaveTooltips() {
    Fixture f;
    int icon_only = 0;
    for (auto* button : f.view.findChildren<QAbstractButton*>()) {
      // Buttons with text explain themselves, and a button with neither text nor icon is not an
      // icon button; both are passed over.
      if (!button->text().isEmpty() || button->icon().isNull()) continue;
      ++icon_only;
      QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->icon().name()));
    }
    // Guards the loop above: if it met few or no icon buttons, it would pass without having
    // checked much.
    QVERIFY(icon_only > 4);
    const auto* stack = f.node("a")->visibilityStack();
    QCOMPARE(stack->widget(0)->toolTip(), QString("Collapse"));
    QCOMPARE(stack->widget(1)->toolTip(), QString("Expand"));
  }

  // A wide project opens with its root in view; Shift+wheel scrolls sideways.
  void opensWithTheRootInViewAndScrollsSideways() {
    testing::TempFolder folder;
    folder.write("_container.json", R"({"name": "root"})");
    // The number is padded to two digits, giving leaf_00 to leaf_39: forty siblings in one row,
    // wider than a window of 1000 pixels.
    for (int i = 0; i < 40; ++i) folder.write(QString("leaf_%1/_container.json").arg(i, 2, 10, QChar('0')), "{}");
    DorvProject view;
    view.document()->open(folder.path());
    QVERIFY(testing::wait_until_read(*view.document()));
    view.resize(1000, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QWidget* root = view.tree()->states().at(folder.path()).widget;
    QAbstractScrollArea* scroll = view.scrollArea();
    // A maximum above 0 means the tree is wider than the viewport. Without that the root would be
    // in view anyway and the wheel would have nothing to scroll.
    QTRY_VERIFY(scroll->horizontalScrollBar()->maximum() > 0);
    const QRect shown(QPoint(0, 0), scroll->viewport()->size());
    // The centre of the root node is translated into viewport coordinates and must lie inside the
    // viewport. It is polled, because scrolling to it can come after the first layout.
    QTRY_VERIFY2(shown.contains(root->mapTo(scroll->viewport(), root->rect().center())),
                 qPrintable(QString::number(scroll->horizontalScrollBar()->value())));

    const int across = scroll->horizontalScrollBar()->value();
    const int down = scroll->verticalScrollBar()->value();
    const QPoint at = scroll->viewport()->rect().center();
    // One notch downwards, -120 on the vertical axis, with Shift held. The tree must turn it into
    // a move to the right and leave the vertical position alone.
    QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scroll->viewport(), &wheel);
    QVERIFY(scroll->horizontalScrollBar()->value() > across);
    QCOMPARE(scroll->verticalScrollBar()->value(), down);
  }

  void centreOnAnUnknownIdDoesNothing() {
    Fixture f;
    const int before = f.view.scrollArea()->verticalScrollBar()->value();
    f.view.center(f.id("nowhere"));
    QCOMPARE(f.view.scrollArea()->verticalScrollBar()->value(), before);
    // Only has to run through for an id that exists; no position is compared.
    f.view.center(f.id("c"));
  }

  void analysisOfTwoContainersIsRefused() {
    Fixture f;
    f.select({"a", "b"});
    f.view.analysisControls()->button()->click();
    QCOMPARE(f.messages.count(), 1);
    QCOMPARE(f.message(0).message, QString("Only one Container can be selected for analysis."));
    QCOMPARE(f.message(0).type, MessageType::warning);
    QCOMPARE(f.view.analysis_state(), AnalysisState::ready);
    // No process exists, so the refusal comes before anything is started, and the state above
    // never has to leave ready.
    QVERIFY(f.view.runner()->process() == nullptr);
  }

  // The real program on the one selected Container, then on the root.
  void analysisCompletes() {
    // Built before the Fixture and so destroyed after it, which keeps the program findable for as
    // long as the view may run it.
    RealDorvOnPath dorv;
    Fixture f;
    // The script leaves a file named "ran" in the folder of the Container it runs for, so the
    // files on disk tell which Containers were analysed.
    const QByteArray mark = "import os\nopen(os.path.join(os.environ['DORV_CONTAINER_ID'], 'ran'), 'w').close()\n";
    write_script(f.folder, "", mark);
    write_script(f.folder, "a", mark);
    // Attached after the first load, so any count comes from the analysis reading the tree again.
    QSignalSpy drawn(f.view.tree(), &DorvProjectTree::treeInitialized);
    f.select({"a"});
    f.view.analysisControls()->button()->click();
    // Checked straight after the click, without a wait: the state, the button text and the busy
    // display change before the click returns.
    QCOMPARE(f.view.analysis_state(), AnalysisState::running);
    QCOMPARE(f.button_text(), QString("Cancel"));
    QVERIFY(f.view.analysisControls()->busy()->isVisibleTo(&f.view));
    QCOMPARE(f.view.analysisControls()->elapsed()->text(), QString("0:00"));
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.count(), 1, generous_ms);
    QCOMPARE(f.message(0).message, QString("Analysis complete."));
    QCOMPARE(f.message(0).type, MessageType::success);
    QVERIFY(QFile::exists(f.folder.file("a/ran")));
    // The analysis starts at the selected Container and does not climb to its parent, although the
    // root has a script too.
    QVERIFY(!QFile::exists(f.folder.file("ran")));
    QCOMPARE(f.view.analysis_state(), AnalysisState::ready);
    QCOMPARE(f.button_text(), QString("Analyze"));
    QVERIFY(!f.view.analysisControls()->busy()->isVisibleTo(&f.view));
    // The tree was read again (on the pool: it may come after the message) and the selection kept.
    QTRY_VERIFY_WITH_TIMEOUT(drawn.count() >= 1, generous_ms);
    QVERIFY(hasCssClass(f.node("a"), "selected"));

    // With nothing selected the analysis starts at the root, so the root's own script runs this
    // time.
    f.view.clear_all_selections();
    f.view.analyze();
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.count(), 2, generous_ms);
    QCOMPARE(f.message(1).message, QString("Analysis complete."));
    QVERIFY(QFile::exists(f.folder.file("ran")));
  }

  void failingScriptIsReducedToItsMessage() {
    RealDorvOnPath dorv;
    Fixture f;
    // Writes to stderr and exits with 2, so the message can be checked in parts: the script's path
    // in the first line, its output, and the exit status in the last line.
    write_script(f.folder, "c", "import sys\nsys.stderr.write('bad value\\n')\nsys.exit(2)\n");
    f.view.analyze();
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.count(), 1, generous_ms);
    QTest::qWait(io_timeout_ms * 3);
    QCOMPARE(f.messages.count(), 1);
    const Message failed = f.message(0);
    QCOMPARE(failed.type, MessageType::error);
    const QStringList lines = failed.message.split('\n');
    QVERIFY2(lines.first().startsWith("While running \"") && lines.first().contains(f.id("c")),
             qPrintable(failed.message));
    QVERIFY(failed.message.contains("bad value"));
    QVERIFY2(lines.last().contains("returned non-zero exit status 2."), qPrintable(failed.message));
    QCOMPARE(f.view.analysis_state(), AnalysisState::ready);
  }

  void cancellingASleepingScript() {
    RealDorvOnPath dorv;
    Fixture f;
    // The marker file is written before the sleep of 60 seconds. Once it exists the script is
    // surely running, so the cancel below hits a live process and not one still starting.
    write_script(f.folder, "b",
                 "import os, time\nopen(os.path.join(os.environ['DORV_CONTAINER_ID'], 'started'), 'w').close()\n"
                 "time.sleep(60)\n");
    // From the ready state this starts an analysis; the button click below cancels the one that is
    // running.
    f.view.analyze_or_cancel();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(f.folder.file("b/started")), generous_ms);
    f.view.analysisControls()->button()->click();
    QCOMPARE(f.view.analysis_state(), AnalysisState::cancelling);
    QCOMPARE(f.button_text(), QString("Cancelling..."));
    // The button stays disabled until the process has ended, so a cancel cannot be asked for
    // twice.
    QVERIFY(!f.view.analysisControls()->button()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.count(), 1, generous_ms);
    QCOMPARE(f.message(0).message, QString("Analysis terminated."));
    QCOMPARE(f.view.analysis_state(), AnalysisState::ready);
    QVERIFY(f.view.analysisControls()->button()->isEnabled());
    QCOMPARE(f.button_text(), QString("Analyze"));
  }

  void missingShellFallsBackInProcessOnTheSameRoot() {
    Fixture f;
    // The 0.3 seconds of sleep keep the fallback run busy long enough for the check below to find
    // the state still running after the first message.
    write_script(
        f.folder, "a",
        "import os, time\ntime.sleep(0.3)\nopen(os.path.join(os.environ['DORV_CONTAINER_ID'], 'ran'), 'w').close()\n");
    write_script(f.folder, "", "import os\nopen(os.path.join(os.environ['DORV_CONTAINER_ID'], 'ran'), 'w').close()\n");
    // A path inside the test's own folder that was never written, so starting the shell is sure to
    // fail on any machine.
    QSettings().setValue("analysis/executables/terminal", f.folder.file("no-such-shell"));
    f.select({"a"});
    f.view.analyze();
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.count(), 1, generous_ms);
    QCOMPARE(f.message(0).message, QString("An error occurred.\nAttempting native runner."));
    QCOMPARE(f.message(0).type, MessageType::error);
    QCOMPARE(f.view.analysis_state(), AnalysisState::running);
    QTRY_COMPARE_WITH_TIMEOUT(f.messages.count(), 2, generous_ms);
    QCOMPARE(f.message(1).message, QString("Analysis complete."));
    QVERIFY(QFile::exists(f.folder.file("a/ran")));
    // The fallback keeps the selected Container as its starting point; had it started at the root,
    // this file would exist.
    QVERIFY(!QFile::exists(f.folder.file("ran")));
    QCOMPARE(f.view.analysis_state(), AnalysisState::ready);
  }

  void outputThatIsNotUtf8KeepsItsCharacters() {
    RealDorvOnPath dorv;
    // Octal 351 is the byte 0xE9. Followed by a space it is not valid UTF-8, so it must appear as
    // the replacement character U+FFFD, with the text around it intact and the final line break
    // dropped.
    dorv.fake("printf 'caf\\351 ok\\n'");
    Fixture f;
    f.view.analyze();
    // At least one, not exactly one, since a further message may have arrived by the time this is
    // polled; only the first is compared.
    QTRY_VERIFY_WITH_TIMEOUT(f.messages.count() >= 1, generous_ms);
    QCOMPARE(f.message(0).message, QString("[From the analysis]\ncaf") + QChar(0xFFFD) + QString(" ok"));
    QCOMPARE(f.message(0).type, MessageType::success);
    QTRY_COMPARE_WITH_TIMEOUT(f.view.analysis_state(), AnalysisState::ready, generous_ms);
  }

  void elapsedTexts() {
    QCOMPARE(elapsed_text(0), QString("0:00"));
    // Milliseconds are cut off, not rounded: 61999 ms counts as 61 seconds, shown as 1:01 and not
    // 1:02.
    QCOMPARE(elapsed_text(61999), QString("1:01"));
    // 3662 seconds are 1 hour, 1 minute and 2 seconds. Minutes get a leading zero only once hours
    // are shown, hence 1:01:02 here but 0:00 above.
    QCOMPARE(elapsed_text(3600 * 1000 + 62 * 1000), QString("1:01:02"));
  }
};

QTEST_MAIN(DorvProjectTest)
#include "dorv_project_test.moc"
