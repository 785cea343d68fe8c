// A Container node's "Add Asset..." (menu and button) and "New Note..." (menu):
// the real dialogs, submitted, write the project and the node shows it.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "controller/parser/dorv_parser.hpp"
#include "core/json.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/dorv_new_note.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::ContainerFields;
using dorv::core::Json;

namespace {

Json read_json(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return Json::parse(file.readAll().toStdString());
}

QStringList label_texts(QWidget* page) {
  QStringList texts;
  for (auto* label : page->findChildren<QLabel*>()) texts << label->text();
  return texts;
}

// A root with one child Container "day", drawn as a node, and a data file
// outside it.
struct Fixture {
  Fixture() {
    folder.write("_container.json", R"({"name": "root"})");
    folder.write("day/_container.json", R"({"name": "day"})");
    folder.write("raw/readings.csv", "t,v\n1,2\n");
    root = dorv::controller::DorvParser::parse_as_project(folder.path().toStdString());
    node = std::make_unique<ContainerNode>(root->children[0], folder.path());
  }
  QAction* action(const QString& text) const {
    for (QAction* action : node->actions())
      if (action->text() == text) return action;
    return nullptr;
  }
  QStringList events(const QSignalSpy& spy) const {
    QStringList out;
    for (const auto& call : spy) {
      const auto event = call.at(0).value<NodeEvent>();
      out << event.name + ":" + QString::fromStdString(event.data.value("event", std::string()));
    }
    return out;
  }
  testing::SettingsScope settings;
  testing::TempFolder folder;
  std::shared_ptr<dorv::controller::Container> root;
  std::unique_ptr<ContainerNode> node;
};

}  // namespace

class NodeMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QSettings().clear(); }

  // From the menu and from the button beside "+": the dialog needs a data
  // file, and its Submit makes one Asset in this Container.
  void addAssetMakesOneAsset_data() {
    QTest::addColumn<bool>("from_button");
    QTest::newRow("menu") << false;
    QTest::newRow("button") << true;
  }
  void addAssetMakesOneAsset() {
    QFETCH(bool, from_button);
    Fixture f;
    QSignalSpy events(f.node.get(), &ProjectTreeNode::nodeEvent);
    if (from_button) {
      auto* button = f.node->findChild<QPushButton*>("add_asset");
      QVERIFY(button);
      QCOMPARE(button->toolTip(), QString("Add Asset..."));
      QTest::mouseClick(button, Qt::LeftButton);
    } else {
      QVERIFY(f.action("Add Asset..."));
      f.action("Add Asset...")->trigger();
    }
    FormDialog* dialog = testing::find_form_dialog<DorvAssetProperties>(f.node.get());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->submitButton()->isEnabled());  // no data file yet
    auto* form = dialog->form<DorvAssetProperties>();
    form->fileWidget()->setFile(f.folder.file("raw/readings.csv"));
    form->fileWidget()->setMoveFile(dorv::controller::MoveAssetFile::copy);
    QVERIFY(dialog->submitButton()->isEnabled());
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QVERIFY2(dialog->errorText().isEmpty(), qPrintable(dialog->errorText()));

    const Json asset = read_json(f.folder.file("day/readings/_asset.json"));
    QVERIFY(asset.is_object());
    QCOMPARE(asset.value("name", std::string()), std::string("readings"));
    QCOMPARE(asset.value("file", std::string()), std::string("readings.csv"));
    QCOMPARE(f.folder.read("day/readings/readings.csv"), QByteArray("t,v\n1,2\n"));
    QVERIFY(QFile::exists(f.folder.file("raw/readings.csv")));  // copied, not moved
    QCOMPARE(f.events(events), QStringList{"tree_changed:assets_added"});
    QCOMPARE(f.node->container().assets.size(), std::size_t(1));
  }

  // "New Note...": the note is written into the Container's _notes and the
  // node's Notes page lists it at once; a name that exists is refused with
  // the dialog left open and the text kept.
  void newNoteFromTheMenu() {
    Fixture f;
    f.folder.write("day/_notes/taken.md", "old");
    f.node->reload();
    QSignalSpy events(f.node.get(), &ProjectTreeNode::nodeEvent);
    QVERIFY(f.action("New Note..."));
    f.action("New Note...")->trigger();
    FormDialog* dialog = testing::find_form_dialog<DorvNewNote>(f.node.get());
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QString("New Note"));
    auto* form = dialog->form<DorvNewNote>();
    QCOMPARE(form->folderLabel()->text(), "In " + f.folder.file("day/_notes"));
    form->nameField()->setText("taken");
    form->contentBox()->setPlainText("# Calibration\n\nsensor 2 drifts\n");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QVERIFY2(dialog->errorText().contains("already exists"), qPrintable(dialog->errorText()));
    QCOMPARE(f.folder.read("day/_notes/taken.md"), QByteArray("old"));

    form->nameField()->setText("calibration");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(f.folder.read("day/_notes/calibration.md"), QByteArray("# Calibration\n\nsensor 2 drifts\n"));
    QCOMPARE(f.events(events), QStringList{"note_changed:"});
    f.node->set_preview(ContainerFields::notes);
    QCOMPARE(label_texts(f.node->previewStack()->currentWidget()), (QStringList{"calibration.md", "taken.md"}));
  }
};

QTEST_MAIN(NodeMenuTest)
#include "node_menu_test.moc"
