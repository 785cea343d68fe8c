// The Project tab's model and the layout computed from it, without widgets:
// states from a parsed tree, collapse, the typed selection and how a re-read
// of the whole tree or of one subtree keeps or drops them.
#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "controller/parser/dorv_parser.hpp"
#include "core/errors.hpp"
#include "desktop/components/project_tree/tree_layout.hpp"
#include "desktop/document/project_document.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::DorvParser;

namespace {

QByteArray container(const QString& name) { return "{\"name\": \"" + name.toUtf8() + "\"}"; }

// root holding A, then B with the leaves B1 and B2; each child sorted by name.
void write_example(const testing::TempFolder& folder) {
  folder.write("_container.json", container("root"));
  folder.write("A/_container.json", container("A"));
  folder.write("A/x/_asset.json", R"({"name": "x", "file": "x.csv"})");
  folder.write("B/_container.json", container("B"));
  folder.write("B/B1/_container.json", container("B1"));
  folder.write("B/B2/_container.json", container("B2"));
}

struct Fixture {
  Fixture() {
    write_example(folder);
    model.set_root(DorvParser::parse_as_project(folder.path().toStdString()));
  }
  QString id(const QString& relative) const { return relative.isEmpty() ? folder.path() : folder.file(relative); }
  testing::TempFolder folder;
  ProjectDocument model;
};

// The children in folder order, whatever the listing's order was.
bool a_before_b(const ProjectDocument& model) {
  return QString::fromStdString(model.root()->children[0]->id()).endsWith("/A");
}

}  // namespace

class ProjectModelTest : public QObject {
  Q_OBJECT

 private slots:
  void statesFollowTheTree() {
    Fixture f;
    QCOMPARE(f.model.states().size(), std::size_t(5));
    const std::size_t b = a_before_b(f.model) ? 1 : 0;
    QCOMPARE(f.model.state(f.id("B"))->index_path, std::vector<std::size_t>{b});
    QCOMPARE(f.model.container(f.id("B"))->id(), f.id("B").toStdString());
    QCOMPARE(f.model.parent_id(f.id("B/B2")), f.id("B"));
    QCOMPARE(f.model.parent_id(f.id("")), std::nullopt);
    QVERIFY(f.model.state(f.id("nowhere")) == nullptr);
    QVERIFY(f.model.contains(f.id("A"), f.id("A/x")));
    QVERIFY(!f.model.contains(f.id("B"), f.id("A/x")));
    QVERIFY(f.model.state(f.id("A"))->widget.isNull());  // nothing drawn

    QSignalSpy changed(&f.model, &ProjectDocument::expandedChanged);
    f.model.set_expanded(f.id("B"), false);
    f.model.set_expanded(f.id("B"), false);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(f.model.collapsed_ids(), std::set<QString>{f.id("B")});
    QVERIFY_THROWS_EXCEPTION(dorv::core::KeyError, f.model.set_expanded(f.id("nowhere"), true));

    // A new tree: the states named collapsed stay so.
    QSignalSpy root_changed(&f.model, &ProjectDocument::rootChanged);
    f.model.set_root(DorvParser::parse_as_project(f.folder.path().toStdString()), f.model.collapsed_ids());
    QCOMPARE(root_changed.size(), 1);
    QVERIFY(!f.model.expanded(f.id("B")));
    QVERIFY(f.model.expanded(f.id("A")));
  }

  void selectionKeepsOrderAndSignalsChanges() {
    Fixture f;
    QSignalSpy containers(&f.model, &ProjectDocument::containerSelectionChanged);
    QSignalSpy assets(&f.model, &ProjectDocument::assetSelectionChanged);
    QSignalSpy any(&f.model, &ProjectDocument::selectionChanged);
    f.model.select_container(f.id("B"));
    f.model.select_container(f.id("A"));
    f.model.select_container(f.id("B"));  // already: nothing happens
    f.model.select_asset(f.id("A"), f.id("A/x"));
    QCOMPARE(f.model.selection().containers, (QStringList{f.id("B"), f.id("A")}));
    QVERIFY(f.model.asset_selected(f.id("A"), f.id("A/x")));
    QVERIFY(f.model.selection().has_assets());
    QCOMPARE(containers.size(), 2);
    QCOMPARE(assets.size(), 1);
    QCOMPARE(any.size(), 3);

    f.model.clear_asset_selection();
    QVERIFY(!f.model.selection().has_assets());
    // The Container keeps its place in the Asset map, empty.
    QCOMPARE(f.model.selection().assets.size(), std::size_t(1));
    QCOMPARE(assets.size(), 2);
    QCOMPARE(assets.last().at(2).toBool(), false);
    f.model.deselect_container(f.id("B"));
    QCOMPARE(f.model.selection().containers, QStringList{f.id("A")});
  }

  // Re-reading one subtree: only it is read again; the rest, the collapse of
  // every id still there and the selection of what is left all stay.
  void subtreeReloadKeepsTheRest() {
    Fixture f;
    const auto root_object = f.model.root();
    auto* a_object = f.model.container(f.id("A"));
    f.model.set_expanded(f.id("A"), false);
    f.model.set_expanded(f.id("B/B2"), false);
    f.model.select_container(f.id("B/B1"));
    f.model.select_container(f.id("B/B2"));
    f.model.select_asset(f.id("A"), f.id("A/x"));

    QVERIFY(QDir(f.folder.file("B/B1")).removeRecursively());
    f.folder.write("B/B3/_container.json", container("B3"));
    QSignalSpy reloaded(&f.model, &ProjectDocument::subtreeReloaded);
    f.model.reload_subtree(f.id("B"));
    QCOMPARE(reloaded.size(), 1);
    QCOMPARE(reloaded[0][0].toString(), f.id("B"));
    QCOMPARE(f.model.root(), root_object);
    QCOMPARE(f.model.container(f.id("A")), a_object);
    QVERIFY(f.model.state(f.id("B/B1")) == nullptr);
    QVERIFY(f.model.state(f.id("B/B3")) != nullptr);
    QCOMPARE(f.model.states().size(), std::size_t(5));
    QCOMPARE(f.model.collapsed_ids(), (std::set<QString>{f.id("A"), f.id("B/B2")}));
    QCOMPARE(f.model.selection().containers, QStringList{f.id("B/B2")});
    QVERIFY(f.model.asset_selected(f.id("A"), f.id("A/x")));
    // Index paths point at the new children.
    for (const QString child : {"B/B2", "B/B3"})
      QCOMPARE(f.model.container(f.id(child))->id(), f.id(child).toStdString());

    QVERIFY_THROWS_EXCEPTION(dorv::core::KeyError, f.model.reload_subtree(f.id("nowhere")));
    // Gone from disk: reading fails and the model stays as it was.
    QVERIFY(QDir(f.folder.file("B")).removeRecursively());
    QVERIFY_THROWS_EXCEPTION(std::exception, f.model.reload_subtree(f.id("B")));
    QVERIFY(f.model.state(f.id("B/B3")) != nullptr);
  }

  // Where nodes go, as numbers: cells, boxes, what a collapse takes away.
  void layoutFromTheModel_data() {
    QTest::addColumn<QStringList>("collapsed");
    QTest::addColumn<QStringList>("drawn");
    QTest::addColumn<int>("leaves");
    QTest::newRow("all expanded") << QStringList{} << QStringList{"", "A", "B", "B/B1", "B/B2"} << 3;
    QTest::newRow("B collapsed") << QStringList{"B"} << QStringList{"", "A", "B"} << 2;
    QTest::newRow("a leaf collapsed") << QStringList{"A"} << QStringList{"", "A", "B", "B/B1", "B/B2"} << 3;
    QTest::newRow("root collapsed") << QStringList{""} << QStringList{""} << 1;
  }
  void layoutFromTheModel() {
    QFETCH(QStringList, collapsed);
    QFETCH(QStringList, drawn);
    QFETCH(int, leaves);
    Fixture f;
    for (const QString& id : collapsed) f.model.set_expanded(f.id(id), false);
    const LayoutMetrics metrics;
    const TreeLayout layout = layout_tree(*f.model.root(), f.model.states(), metrics);

    QCOMPARE(layout.nodes.size(), static_cast<std::size_t>(drawn.size()));
    for (const QString& id : drawn) QVERIFY2(layout.find(f.id(id)), qPrintable(id));
    QCOMPARE(layout.size.width(), 2 * metrics.margin + 2 * leaves * metrics.column_width);
    for (std::size_t i = 0; i < layout.nodes.size(); ++i) {
      const LaidOutNode& node = layout.nodes[i];
      QCOMPARE(node.box.size(), metrics.node_size);
      QCOMPARE(node.box.y(), metrics.margin + node.row / 2 * metrics.row_pitch);
      QVERIFY(QRect(QPoint(0, 0), layout.size).contains(node.box));
      for (std::size_t j = i + 1; j < layout.nodes.size(); ++j) QVERIFY(!node.box.intersects(layout.nodes[j].box));
      if (node.parent < 0) continue;
      // Parents come first; the line joins the parent's bottom to the child's top.
      QVERIFY(static_cast<std::size_t>(node.parent) < i);
      const QPolygon line = layout.connector(static_cast<int>(i));
      const QRect parent = layout.nodes[static_cast<std::size_t>(node.parent)].box;
      QCOMPARE(line.first(), QPoint(parent.center().x() + (parent.width() % 2 ? 0 : 1), parent.bottom() + 1));
      QCOMPARE(line.last(), QPoint(node.box.center().x() + (node.box.width() % 2 ? 0 : 1), node.box.top()));
    }
    // Each parent is centred over the leaves drawn below it.
    auto below = [&](std::size_t j, int i) {
      for (int up = layout.nodes[j].parent; up >= 0; up = layout.nodes[static_cast<std::size_t>(up)].parent)
        if (up == i) return true;
      return false;
    };
    for (std::size_t i = 0; i < layout.nodes.size(); ++i) {
      std::vector<int> leaf_cols;
      for (std::size_t j = 0; j < layout.nodes.size(); ++j) {
        const bool leaf = j + 1 == layout.nodes.size() || layout.nodes[j + 1].parent != static_cast<int>(j);
        if (leaf && below(j, static_cast<int>(i))) leaf_cols.push_back(layout.nodes[j].col);
      }
      if (leaf_cols.empty()) continue;
      const auto [low, high] = std::minmax_element(leaf_cols.begin(), leaf_cols.end());
      QCOMPARE(layout.nodes[i].col * 2, *low + *high);
    }
    // What is found in an area: the root's box, and nothing beside the tree.
    const QRect root_box = layout.nodes.front().box;
    QCOMPARE(layout.in(root_box.adjusted(10, 10, -10, -10)), std::vector<int>{0});
    QVERIFY(layout.in(QRect(layout.size.width() + 10, 0, 100, 100)).empty());
  }
};

QTEST_GUILESS_MAIN(ProjectModelTest)
#include "project_model_test.moc"
