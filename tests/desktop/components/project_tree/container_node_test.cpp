// A Container node's preview pages read from a small project, the script
// label's Ctrl- and Alt-clicks, and files dropped on the node.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <map>

#include "analysis/file_snapshot.hpp"
#include "analysis/provenance.hpp"
#include "controller/parser/dorv_parser.hpp"
#include "core/json.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/file_opener.hpp"
#include "desktop/components/project_tree/node_texts.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::ContainerFields;
using dorv::core::Json;

namespace {

// Drives a ContainerNode the way a user would and checks what comes out. Most tests start from a
// Fixture, which writes a three-level project to a temporary folder, parses it and builds a node
// for the innermost Container; the others write a single Container of their own. A test then
// switches previews, clicks, drops files or submits a dialog, and compares the labels drawn, the
// nodeEvent signals emitted and the files left on disk. Stored settings and the double-click
// interval are shared by the whole run, so settings are cleared before each test.
constexpr int interval_ms = 40;

// root (a, b) > parent (a overridden, c) > child (own): the child holds the
// Assets b, A and c, three scripts and a note.
void write_project(const testing::TempFolder& folder) {
  // "a" is stored at two levels so that a test can tell which one wins: the child should see the
  // parent's 2, from one level up, not the root's 1. "b" exists only here, two levels above the
  // child.
  folder.write("_container.json", R"({"name": "root", "metadata": {"a": 1, "b": "g"}})");
  folder.write("parent/_container.json", R"({"name": "parent", "metadata": {"a": 2, "c": true}})");
  folder.write("parent/child/_container.json", R"({"name": "child", "metadata": {"own": "x"}})");
  // Written out of name order, so a sorted listing cannot pass by accident. The folder names
  // (asset-A) differ from the names inside the JSON (A), which shows which of the two a page
  // displays. No data.csv is written, only the description of the Asset.
  for (const char* name : {"b", "A", "c"})
    folder.write(QString("parent/child/asset-%1/_asset.json").arg(name),
                 QByteArray(R"({"name": ")") + name + R"(", "file": "data.csv"})");
  // The two raw strings join into one array. Its order (z, b, a) matches neither names nor
  // priorities, and b.py has no priority or autorun, so it exercises the defaults.
  folder.write("parent/child/_scripts.json", R"([{"script": "z.py", "priority": 2}, {"script": "b.py"},)"
                                             R"( {"script": "a.py", "priority": 1, "autorun": false}])");
  folder.write("parent/child/_notes/first.md", "hello");
}

// Looks only at the labels below the page, so a page that is itself a QLabel contributes nothing.
// The texts come in the order of the child objects, and the expected lists in the tests depend on
// that.
QStringList label_texts(QWidget* page) {
  QStringList texts;
  for (auto* label : page->findChildren<QLabel*>()) texts << label->text();
  return texts;
}

Json read_json(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return Json::parse(file.readAll().toStdString());
}

// The project parsed, and a node for its child Container.
struct Fixture {
  // The files must be on disk before the parse. Each level holds just one child Container, so
  // children[0] is unambiguous whatever order the folders are listed in.
  Fixture() {
    write_project(folder);
    root = dorv::controller::DorvParser::parse_as_project(folder.path().toStdString());
    node = std::make_unique<ContainerNode>(root->children[0]->children[0], folder.path());
  }
  // Members are destroyed in reverse order of declaration: the node first, then the tree, and the
  // folder they were read from last. Keep this order.
  testing::TempFolder folder;
  std::shared_ptr<dorv::controller::Container> root;
  std::unique_ptr<ContainerNode> node;

  // Changes the node's state: asking for a page also makes it the current preview.
  QWidget* page(ContainerFields field) const {
    node->set_preview(field);
    return node->previewStack()->currentWidget();
  }
  // The script labels of the Scripts page, by script name.
  QLabel* script_label(const QString& name) const {
    // Searches afresh on each call and leaves the Scripts page selected. Call it again after a
    // toggle instead of keeping the pointer, because a reload replaces the labels.
    for (auto* label : page(ContainerFields::scripts)->findChildren<QLabel*>())
      if (label->text() == name) return label;
    return nullptr;
  }
  // Tells whether a script's row shows the autorun icon. The name label gives the row and column 2
  // of that row holds the icon's label; an empty pixmap there means autorun is off. The name must
  // be listed on the page.
  bool runs(const QString& name) const {
    auto* grid = qobject_cast<QGridLayout*>(page(ContainerFields::scripts)->layout());
    int row = 0, col = 0, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(script_label(name)), &row, &col, &rs, &cs);
    auto* running = qobject_cast<QLabel*>(grid->itemAtPosition(row, 2)->widget());
    return !running->pixmap().isNull();
  }
};

// A click decided while `modifiers` are held; the keys go to `keys`, which
// outlives the label (a reload replaces it).
void click_with(QWidget* target, QWidget* keys, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::ControlModifier) QTest::keyPress(keys, Qt::Key_Control, modifiers);
  if (modifiers & Qt::AltModifier) QTest::keyPress(keys, Qt::Key_Alt, modifiers);
  QTest::mouseClick(target, Qt::LeftButton, modifiers);
  // Waits 120 ms against a double-click interval of 40 ms, so a click held back until a double
  // click is ruled out is decided before the keys go up. It also keeps two successive calls from
  // counting as one double click.
  QTest::qWait(interval_ms * 3);
  if (modifiers & Qt::ControlModifier) QTest::keyRelease(keys, Qt::Key_Control, Qt::NoModifier);
  if (modifiers & Qt::AltModifier) QTest::keyRelease(keys, Qt::Key_Alt, Qt::NoModifier);
}

}  // namespace

// Qt Test runs each private slot as a test, apart from the set-up slots and the _data slot that
// feeds rows to the test of the same name. The settings scope is a member, so it lasts for the
// whole run.
class ContainerNodeTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // Runs once, before the first test, and applies to the whole application. The short interval is
  // what lets click_with wait so briefly.
  void initTestCase() { QApplication::setDoubleClickInterval(interval_ms); }
  // Runs before each test, so the inherited-metadata preference set in one test cannot reach the
  // test that expects it to be unset.
  void init() { QSettings().clear(); }

  void texts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("shown_name");
    QTest::addColumn<QString>("shown_description");
    QTest::newRow("plain") << "n"
                           << "short"
                           << "n"
                           << "short";
    // An empty name falls back to the name of the Container's folder, which the test calls
    // "folder".
    QTest::newRow("empty name, no description") << ""
                                                << ""
                                                << "folder"
                                                << "(none)";
    // This row and the next sit on both sides of the limit. 76 characters become 72 plus "...", 75
    // in all, while a text of exactly 75 is shown whole.
    QTest::newRow("76 characters") << "n" << QString(76, 'd') << "n" << QString(72, 'd') + "...";
    QTest::newRow("75 characters") << "n" << QString(75, 'd') << "n" << QString(75, 'd');
  }
  void texts() {
    QFETCH(QString, name);
    QFETCH(QString, description);
    testing::TempFolder folder;
    Json file = {{"name", name.toStdString()}, {"description", description.toStdString()}, {"tags", {"x", "y"}}};
    folder.write("folder/_container.json", QByteArray::fromStdString(file.dump()));
    auto container = std::make_shared<dorv::controller::Container>(folder.file("folder").toStdString());
    ContainerNode node(container, folder.path());
    // QTEST compares with the named column of the current data row.
    QTEST(node.nameLabel()->text(), "shown_name");
    node.set_preview(ContainerFields::description);
    // For these previews the current widget is the label itself, so it is cast directly instead of
    // being searched for children.
    QTEST(qobject_cast<QLabel*>(node.previewStack()->currentWidget())->text(), "shown_description");
    node.set_preview(ContainerFields::tags);
    QCOMPARE(qobject_cast<QLabel*>(node.previewStack()->currentWidget())->text(), "x, y");
    // The JSON written above has no type, so the page shows its placeholder.
    node.set_preview(ContainerFields::type);
    QCOMPARE(qobject_cast<QLabel*>(node.previewStack()->currentWidget())->text(), "(none)");
  }

  // Project text that reads as HTML is shown letter for letter on every page:
  // a name like this one would otherwise show a local picture and a heading.
  void projectTextIsShownAsTyped() {
    const QString html = R"(<img src="/local/file.png"> <h1 style="color:red">x</h1>)";
    const std::string raw = html.toStdString();
    testing::TempFolder folder;
    // The markup goes into every field, and in metadata it is both the key and the value. The
    // doubled braces there make an object with one pair, while tags is a list of one string.
    const Json container = {{"name", raw},        {"type", raw},
                            {"description", raw}, {"tags", {raw}},
                            {"metadata", {{raw, raw}}}};
    folder.write("c/_container.json", QByteArray::fromStdString(container.dump()));
    folder.write("c/a/_asset.json", QByteArray::fromStdString(Json{{"name", raw}, {"file", "d.csv"}}.dump()));
    folder.write("c/_scripts.json", R"([{"script": "<i>s.py"}])");
    auto parsed = std::make_shared<dorv::controller::Container>(folder.file("c").toStdString());
    ContainerNode node(parsed, folder.path());
    QCOMPARE(node.nameLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(node.nameLabel()->text(), html);
    // A metadata value is shown as JSON, so the expected text has surrounding quotes and its inner
    // quotes escaped. The script has no priority, hence "(0)".
    const std::map<ContainerFields, QStringList> shown = {
        {ContainerFields::type, {html}},
        {ContainerFields::tags, {html}},
        {ContainerFields::description, {html}},
        {ContainerFields::metadata, {html + ":", QString::fromStdString(Json(raw).dump())}},
        {ContainerFields::assets, {html}},
        {ContainerFields::scripts, {"<i>s.py", "(0)"}},
    };
    for (const auto& [field, texts] : shown) {
      node.set_preview(field);
      QWidget* page = node.previewStack()->currentWidget();
      QList<QLabel*> labels = page->findChildren<QLabel*>();
      // findChildren leaves out the page itself, so a page that is a bare label has to be added by
      // hand.
      if (auto* label = qobject_cast<QLabel*>(page)) labels.prepend(label);
      QStringList found;
      for (QLabel* label : labels) {
        if (label->text().isEmpty()) continue;  // the autorun icon
        // Comparing texts is not enough: text() returns the same string even when the label
        // renders it as rich text. The format is what decides how it is drawn.
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
        found << label->text();
      }
      QCOMPARE(found, texts);
    }
  }

  void inheritedMetadataIsStarredWithTooltips() {
    // Has to be set before the Metadata page is requested, since init() has just cleared it.
    QSettings().setValue("project/show_inherited_metadata", true);
    Fixture f;
    auto* grid = qobject_cast<QGridLayout*>(f.page(ContainerFields::metadata)->layout());
    QVERIFY(grid);
    // Inherited keys get a star before the colon and a tooltip that counts levels, with "level" or
    // "levels" to match. The child's own key has neither.
    const QList<QStringList> rows = {
        {"a*:", "2", "Inherited from 1 level up."},
        {"b*:", "\"g\"", "Inherited from 2 levels up."},
        {"c*:", "true", "Inherited from 1 level up."},
        {"own:", "\"x\"", ""},
    };
    QCOMPARE(grid->rowCount(), rows.size());
    for (int row = 0; row < rows.size(); ++row) {
      auto* key = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
      auto* value = qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget());
      // The extra parentheses keep the commas inside the braces from being read as separate macro
      // arguments.
      QCOMPARE((QStringList{key->text(), value->text(), key->toolTip()}), rows[row]);
    }
  }

  void ownMetadataOnlyWithoutThePreference() {
    // With nothing stored in the settings, a, b and c from the levels above are left out.
    Fixture f;
    QCOMPARE(label_texts(f.page(ContainerFields::metadata)), (QStringList{"own:", "\"x\""}));
  }

  void assetsAreListedByNameAndSized() {
    Fixture f;
    auto* scroll = qobject_cast<QScrollArea*>(f.page(ContainerFields::assets));
    QVERIFY(scroll);
    QCOMPARE(label_texts(scroll->widget()), (QStringList{"A", "b", "c"}));
    QCOMPARE(f.node->assetStates().size(), std::size_t(3));
    const auto labels = scroll->widget()->findChildren<QLabel*>();
    // The scroll area reserves the height of three label rows, one for each Asset, so the short
    // list fits without scrolling.
    QCOMPARE(scroll->minimumHeight(), 3 * labels.first()->sizeHint().height());
    // Another preview lets the page shrink away.
    f.node->set_preview(ContainerFields::type);
    QCOMPARE(scroll->minimumHeight(), 0);
  }

  void anAssetsTooltipSaysHowItWasMade() {
    Fixture f;
    f.folder.write("s.py", "pass\n");
    // The record stores the hash of s.py as it is now, so the script has to be written first.
    // Later edits to the script no longer match this hash.
    const Json record{
        {"asset", "parent/child/asset-A"},
        {"script", {{"path", "s.py"}, {"hash", dorv::analysis::content_hash(f.folder.file("s.py").toStdString())}}},
        {"run", {{"start", "2026-06-04T10:00:00.000Z"}}},
        {"inputs", Json::array()}};
    // The file name is derived from the Asset's path relative to the project, the same path that
    // the record holds under "asset".
    f.folder.write(
        QString::fromStdString(".dorv/provenance/" + dorv::analysis::provenance_file_name("parent/child/asset-A")),
        QByteArray::fromStdString(record.dump()));
    auto* scroll = qobject_cast<QScrollArea*>(f.page(ContainerFields::assets));
    QVERIFY(scroll);
    // Sends the help event straight to the label, so no mouse has to hover over it. Gives an empty
    // string when no tooltip is visible.
    const auto tooltip = [&](const QString& name) {
      QToolTip::hideText();
      for (auto* label : scroll->widget()->findChildren<QLabel*>()) {
        if (label->text() != name) continue;
        QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), label->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(label, &help);
      }
      return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tooltip("b"), QString());  // no record, no tooltip
    // Read when it shows, so a record written after the page was built counts.
    QCOMPARE(tooltip("A"), QString("Made by s.py on 4 June 2026 from 0 files; current"));
    // Only the script changes; the record and the page stay as they are. The new verdict therefore
    // has to come from hashing the script again when the tooltip is shown.
    f.folder.write("s.py", "pass  # changed\n");
    QCOMPARE(tooltip("A"), QString("Made by s.py on 4 June 2026 from 0 files; out of date: script changed"));
  }

  void scriptsAreListedByPriorityThenName() {
    Fixture f;
    // b.py comes before a.py because a missing priority counts as 0 and priority outranks the
    // name. The empty third text in each row is the label that holds the autorun icon.
    QCOMPARE(label_texts(f.page(ContainerFields::scripts)),
             (QStringList{"b.py", "(0)", "", "a.py", "(1)", "", "z.py", "(2)", ""}));
    // b.py and z.py store no autorun value, which counts as on; a.py stores false.
    QVERIFY(f.runs("b.py"));
    QVERIFY(!f.runs("a.py"));
    QVERIFY(f.runs("z.py"));
  }

  void ctrlClickTogglesAutorun() {
    Fixture f;
    QSignalSpy events(f.node.get(), &ContainerNode::nodeEvent);
    const QString scripts = f.folder.file("parent/child/_scripts.json");
    // Kept as raw bytes, so the comparison below would also notice a file rewritten with equal
    // content but another layout.
    const QByteArray before = f.folder.read("parent/child/_scripts.json");

    // Neither a plain click nor Ctrl with Alt changes anything.
    click_with(f.script_label("b.py"), f.node.get(), Qt::NoModifier);
    click_with(f.script_label("b.py"), f.node.get(), Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(f.folder.read("parent/child/_scripts.json"), before);
    QCOMPARE(events.size(), 0);

    click_with(f.script_label("b.py"), f.node.get(), Qt::ControlModifier);
    QCOMPARE(events.size(), 1);
    // The first index picks the emission, the second its argument.
    const auto event = events[0][0].value<NodeEvent>();
    QCOMPARE(event.name, QString("tree_changed"));
    QCOMPARE(event.data["event"], Json("scripts_set"));
    std::map<std::string, bool> stored;
    // After the toggle each entry states its autorun explicitly: z.py had none before and now
    // reads true. Collecting into a map makes the check independent of the order in the file.
    for (const auto& association : read_json(scripts)) stored[association["script"]] = association["autorun"];
    QCOMPARE(stored, (std::map<std::string, bool>{{"z.py", true}, {"b.py", false}, {"a.py", false}}));
    QVERIFY(!f.runs("b.py"));

    // And back on.
    click_with(f.script_label("b.py"), f.node.get(), Qt::ControlModifier);
    QVERIFY(f.runs("b.py"));
  }

  void ctrlClickOnAScriptNoLongerStoredReportsIt() {
    Fixture f;
    QSignalSpy events(f.node.get(), &ContainerNode::nodeEvent);
    // The label is taken while z.py is still stored. The file is then emptied behind the node's
    // back, so the click acts on a row whose entry no longer exists.
    QLabel* label = f.script_label("z.py");
    f.folder.write("parent/child/_scripts.json", "[]");
    click_with(label, f.node.get(), Qt::ControlModifier);
    QCOMPARE(events.size(), 1);
    const auto event = events[0][0].value<NodeEvent>();
    QCOMPARE(event.name, QString("error"));
    QCOMPARE(event.data["error"], Json("Could not toggle script autorun."));
  }

  void altClickOpensTheScript() {
    Fixture f;
    QStringList opened;
    const FileOpener previous = set_file_opener([&](const QString& path) { opened << path; });
    click_with(f.script_label("a.py"), f.node.get(), Qt::AltModifier);
    // The opener is put back before the comparison because a failing QCOMPARE returns from the
    // test at once. The lambda refers to the local list and must not stay installed after it is
    // gone.
    set_file_opener(previous);
    // The script is stored as a bare name and opened by its full path in the Container's folder.
    // The project never writes a.py, so only the path passed on is checked.
    QCOMPARE(opened, QStringList{f.folder.file("parent/child/a.py")});
  }

  void droppedLocalFilesBecomeAssets() {
    Fixture f;
    f.folder.write("outside/one.csv", "1");
    f.folder.write("outside/two.txt", "2");
    QSignalSpy events(f.node.get(), &ContainerNode::nodeEvent);
    QMimeData mime;
    // The web address sits between two local files to show that it is skipped without stopping the
    // rest; the event below names only the two local paths.
    mime.setUrls({QUrl::fromLocalFile(f.folder.file("outside/one.csv")), QUrl("https://example.org/three.csv"),
                  QUrl::fromLocalFile(f.folder.file("outside/two.txt"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.node.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.node.get(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::MoveAction);

    QCOMPARE(events.size(), 1);
    const auto event = events[0][0].value<NodeEvent>();
    QCOMPARE(event.data["event"], Json("assets_added"));
    QCOMPARE(event.data["assets"],
             (Json{f.folder.file("outside/one.csv").toStdString(), f.folder.file("outside/two.txt").toStdString()}));
    // Moved (the default for drops) into Asset folders named after the files.
    QVERIFY(!QFile::exists(f.folder.file("outside/one.csv")));
    // The folder takes the file name without its extension: one.csv ends up in one/, next to its
    // _asset.json.
    const Json asset = read_json(f.folder.file("parent/child/one/_asset.json"));
    QCOMPARE(asset["file"], Json("one.csv"));
    QCOMPARE(asset["creator_type"], Json("user"));
    QVERIFY(QFile::exists(f.folder.file("parent/child/two/two.txt")));
    // The three Assets of the project plus the two dropped ones.
    QCOMPARE(f.node->assetStates().size(), std::size_t(5));
  }

  void dropWithoutUrlsIsIgnored() {
    Fixture f;
    QSignalSpy events(f.node.get(), &ContainerNode::nodeEvent);
    QMimeData mime;
    // Carries text but no URLs, so the node has nothing to add and must leave the drop unaccepted.
    mime.setText("just text");
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.node.get(), &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(events.size(), 0);
  }

  // A file that cannot be added is reported; the others still come in.
  void droppedFileThatFailsIsReported() {
    Fixture f;
    f.folder.write("outside/good.csv", "1");
    QSignalSpy events(f.node.get(), &ContainerNode::nodeEvent);
    // The missing file goes first, so the good one is added only if the loop carries on after a
    // failure. That also fixes the order of the events: the error, then the addition.
    f.node->add_assets({f.folder.file("outside/missing.csv"), f.folder.file("outside/good.csv")});
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[0][0].value<NodeEvent>().name, QString("error"));
    QVERIFY(!events[0][0].value<NodeEvent>().data["error"].get<std::string>().empty());
    QCOMPARE(events[1][0].value<NodeEvent>().data["assets"], (Json{f.folder.file("outside/good.csv").toStdString()}));
  }

  void addChildAndEditPropertiesThroughTheirDialogs() {
    Fixture f;
    QSignalSpy events(f.node.get(), &ContainerNode::nodeEvent);
    f.node->add_child();
    FormDialog* dialog = testing::find_form_dialog<DorvContainerProperties>(f.node.get());
    // A dialog that is not modal lets add_child() return at once, which is what allows the test to
    // fill in the form afterwards.
    QVERIFY(dialog && dialog->isVisible() && !dialog->isModal());
    dialog->form<DorvContainerProperties>()->nameField()->setText("New one");
    dialog->submit();
    QCOMPARE(events.size(), 1);
    auto event = events[0][0].value<NodeEvent>();
    QCOMPARE(event.data["event"], Json("child_added"));
    // The space becomes an underscore in the folder name, while the stored name keeps it.
    const QString child = f.folder.file("parent/child/New_one");
    QCOMPARE(event.data["child"], Json(child.toStdString()));
    QCOMPARE(read_json(child + "/_container.json")["name"], Json("New one"));
    // Carries out pending deferred deletions now, as the test does not return to an event loop
    // here. The editor opened next uses the same form type, so a leftover dialog could be found in
    // its place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    f.node->open_editor();
    dialog = testing::find_form_dialog<DorvContainerProperties>(f.node.get());
    QVERIFY(dialog);
    QCOMPARE(dialog->form<DorvContainerProperties>()->nameField()->text(), "child");
    dialog->form<DorvContainerProperties>()->nameField()->setText("renamed");
    // Asks for the folder to be renamed along with the stored name, so the id changes as well. The
    // event carries both: "_id" is the old path and "new_id" the new one, which the node then
    // reports as its own.
    dialog->form<DorvContainerProperties>()->renameBox()->setChecked(true);
    dialog->submit();
    QCOMPARE(events.size(), 2);
    event = events[1][0].value<NodeEvent>();
    QCOMPARE(event.data["event"], Json("properties_updated"));
    QCOMPARE(event.data["_id"], Json(f.folder.file("parent/child").toStdString()));
    QCOMPARE(event.data["new_id"], Json(f.folder.file("parent/renamed").toStdString()));
    QCOMPARE(f.node->id(), f.folder.file("parent/renamed"));
    QCOMPARE(f.node->nameLabel()->text(), "renamed");
  }

  // The Container's folder gone before Submit: the failure comes as an event.
  void addChildIntoAVanishedFolderReportsIt() {
    Fixture f;
    QSignalSpy events(f.node.get(), &ContainerNode::nodeEvent);
    f.node->add_child();
    FormDialog* dialog = testing::find_form_dialog<DorvContainerProperties>(f.node.get());
    QVERIFY(dialog);
    // Removed after the dialog has opened, so the failure happens on Submit and not while the form
    // is being set up.
    QVERIFY(QDir(f.folder.file("parent/child")).removeRecursively());
    dialog->form<DorvContainerProperties>()->nameField()->setText("late");
    dialog->submit();
    QCOMPARE(events.size(), 1);
    const auto event = events[0][0].value<NodeEvent>();
    QCOMPARE(event.name, QString("error"));
    QVERIFY(!event.data["error"].get<std::string>().empty());
    QVERIFY(event.data.contains("raw"));
    // The failed attempt must not bring the deleted folder back by creating the missing parents of
    // the new one.
    QVERIFY(!QFile::exists(f.folder.file("parent/child/late")));
  }

  void notesAreListedByTitle() {
    Fixture f;
    // The title is the file name with its extension, not the note's content "hello".
    QCOMPARE(label_texts(f.page(ContainerFields::notes)), QStringList{"first.md"});
  }
};

// Supplies main() with a QApplication, which the widgets in these tests need.
QTEST_MAIN(ContainerNodeTest)
#include "container_node_test.moc"
