// The project tree: grid cells from the width lists, connectors, collapsing
// and expanding with nested states, unreadable Containers, node events and the
// lifetime of replaced nodes.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <cmath>

#include "controller/resource_ops/exclude_duplicate.hpp"
#include "core/errors.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/project_tree/file_opener.hpp"
#include "desktop/components/project_tree/overview_painter.hpp"
#include "desktop/components/project_tree/tree_layout.hpp"
#include "desktop/components/project_tree/tree_widths.hpp"
#include "desktop/components/project_tree/unreadable_node.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/style_sheets.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

QByteArray container(const QString& name) { return "{\"name\": \"" + name.toUtf8() + "\"}"; }

// root with a leaf child A and a child B holding the leaves B1 and B2.
void write_example(const testing::TempFolder& folder) {
  folder.write("_container.json", container("root"));
  folder.write("A/_container.json", container("A"));
  folder.write("B/_container.json", container("B"));
  folder.write("B/B1/_container.json", container("B1"));
  folder.write("B/B2/_container.json", container("B2"));
}

// A tree on its own model, rooted at the folder and drawn with Container nodes.
struct Fixture {
  explicit Fixture(const QString& root) {
    tree.set_node_template<ContainerNode>();
    tree.setStyleSheet(project_tree_style_sheet());
    tree.document()->open(root);
    testing::wait_until_read(*tree.document());
  }
  DorvProjectTree tree;

  QString id(const QString& relative) const {
    return relative.isEmpty() ? tree.root_path() : tree.root_path() + "/" + relative;
  }
  ProjectTreeNode* node(const QString& relative) const { return tree.states().at(id(relative)).widget.data(); }
  // A widget on screen for the node (collapsed away: none).
  bool drawn(const QString& relative) const { return node(relative) != nullptr && !node(relative)->isHidden(); }
  QPoint cell(const QString& relative) const {
    const auto& layout = tree.treeLayout();
    const auto& laid = layout.nodes.at(static_cast<std::size_t>(layout.find(id(relative)).value()));
    return {laid.row, laid.col};
  }
  QPushButton* visibility_button(const QString& relative, int page) const {
    return qobject_cast<QPushButton*>(static_cast<ContainerNode*>(node(relative))->visibilityStack()->widget(page));
  }
};

}  // namespace

class ProjectTreeTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void init() { QSettings().clear(); }

  void columnsFromWidths_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("leaves");
    QTest::addColumn<QList<int>>("child_leaves");
    QTest::addColumn<int>("node_col");
    QTest::addColumn<QList<int>>("child_cols");
    QTest::newRow("leaf") << 0 << 1 << QList<int>{} << 0 << QList<int>{};
    QTest::newRow("example root") << 0 << 3 << QList<int>{1, 2} << 2 << QList<int>{0, 2};
    QTest::newRow("example B") << 2 << 2 << QList<int>{1, 1} << 3 << QList<int>{2, 4};
    QTest::newRow("example A") << 0 << 1 << QList<int>{} << 0 << QList<int>{};
    QTest::newRow("three children") << 4 << 5 << QList<int>{2, 1, 2} << 8 << QList<int>{4, 8, 10};
  }
  void columnsFromWidths() {
    QFETCH(int, col);
    QFETCH(int, leaves);
    QFETCH(QList<int>, child_leaves);
    QFETCH(int, node_col);
    QFETCH(QList<int>, child_cols);
    TreeWidths widths{leaves, {}};
    for (int n : child_leaves) widths.children.push_back(TreeWidths{n, {}});
    QCOMPARE(node_column(col, widths), node_col);
    const auto cols = child_columns(col, widths);
    QCOMPARE(QList<int>(cols.begin(), cols.end()), child_cols);
  }

  // The width example drawn: cells of the five nodes (the children's order
  // is the folder listing's, so both orders of A and B have their table).
  void exampleCells() {
    testing::TempFolder folder;
    write_example(folder);
    Fixture f(folder.path());
    QVERIFY(f.tree.root());
    QCOMPARE(f.tree.states().size(), std::size_t(5));
    const bool a_first = f.tree.root()->children[0]->id() == f.id("A").toStdString();
    const auto widths = tree_widths(*f.tree.root());
    QCOMPARE(widths.leaves, 3);
    QCOMPARE(widths.children[a_first ? 1 : 0].leaves, 2);

    const bool b1_first = f.tree.root()->children[a_first ? 1 : 0]->children[0]->id() == f.id("B/B1").toStdString();
    const QString first_leaf = b1_first ? "B/B1" : "B/B2";
    const QString second_leaf = b1_first ? "B/B2" : "B/B1";
    const QList<std::pair<QString, QPoint>> cells =
        a_first ? QList<std::pair<QString, QPoint>>{{"", {0, 2}},
                                                    {"A", {2, 0}},
                                                    {"B", {2, 3}},
                                                    {first_leaf, {4, 2}},
                                                    {second_leaf, {4, 4}}}
                : QList<std::pair<QString, QPoint>>{
                      {"", {0, 2}}, {"B", {2, 1}}, {first_leaf, {4, 0}}, {second_leaf, {4, 2}}, {"A", {2, 4}}};
    for (const auto& [node, cell] : cells) QCOMPARE(f.cell(node), cell);
    QCOMPARE(f.tree.states().at(f.id(second_leaf)).index_path, (std::vector<std::size_t>{a_first ? 1u : 0u, 1u}));
  }

  // A filter leaves Containers out of the layout: those it keeps and their
  // ancestors take cells, the rest none, and each drawn node counts what
  // it hides.
  void filterKeepsOnlyWhatItNamesAndTheirAncestors_data() {
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("drawn");
    QTest::addColumn<int>("leaves");
    QTest::addColumn<int>("root_hidden");
    QTest::newRow("one leaf") << QStringList{"B/B1"} << QStringList{"", "B", "B/B1"} << 1 << 1;
    QTest::newRow("a parent, not its children") << QStringList{"B"} << QStringList{"", "B"} << 1 << 1;
    QTest::newRow("leaves of both") << QStringList{"A", "B/B2"} << QStringList{"", "A", "B", "B/B2"} << 2 << 0;
    QTest::newRow("nothing: the root alone") << QStringList{} << QStringList{""} << 1 << 4;
  }
  void filterKeepsOnlyWhatItNamesAndTheirAncestors() {
    QFETCH(QStringList, kept);
    QFETCH(QStringList, drawn);
    QFETCH(int, leaves);
    QFETCH(int, root_hidden);
    testing::TempFolder folder;
    write_example(folder);
    Fixture f(folder.path());
    QSet<QString> keep_ids;
    for (const QString& relative : kept) keep_ids.insert(f.id(relative));
    const LayoutFilter keep = [&](const dorv::controller::Container& node) {
      return keep_ids.contains(QString::fromStdString(node.id()));
    };
    const LayoutMetrics metrics;
    const TreeLayout layout = layout_tree(*f.tree.root(), f.tree.states(), metrics, keep);
    QStringList laid;
    for (const auto& node : layout.nodes) laid << node.id;
    QStringList expected;
    for (const QString& relative : drawn) expected << f.id(relative);
    laid.sort();
    expected.sort();
    QCOMPARE(laid, expected);
    QCOMPARE(layout.size.width(), 2 * metrics.margin + 2 * leaves * metrics.column_width);
    QCOMPARE(layout.nodes.front().hidden, root_hidden);
    QCOMPARE(layout.nodes.front().subtree_size, static_cast<int>(drawn.size()));
    // Every drawn node still sits over its drawn children.
    for (const auto& node : layout.nodes) {
      if (node.parent < 0) continue;
      const auto& parent = layout.nodes[static_cast<std::size_t>(node.parent)];
      QVERIFY(node.span_left >= parent.span_left && node.span_right <= parent.span_right);
    }
  }

  // A point between boxes (as a click in the overview gives) finds the
  // Container nearest it: its generation first, then its subtree across.
  void nearestNodeToAPoint() {
    testing::TempFolder folder;
    write_example(folder);
    Fixture f(folder.path());
    const TreeLayout layout = layout_tree(*f.tree.root(), f.tree.states(), LayoutMetrics{});
    const auto box = [&](const QString& relative) {
      return layout.nodes.at(static_cast<std::size_t>(*layout.find(f.id(relative)))).box;
    };
    const auto nearest = [&](const QPoint& point) {
      return layout.nodes.at(static_cast<std::size_t>(*layout.nearest(point))).id;
    };
    const QRect b1 = box("B/B1");
    const QRect b2 = box("B/B2");
    // The root's row far to the side: nothing else is in that row.
    QCOMPARE(nearest(QPoint(layout.size.width() - 1, box("").center().y())), f.id(""));
    QCOMPARE(nearest(QPoint(0, box("").top())), f.id(""));
    // Just under a leaf, and beside it nearer to it than to its sibling.
    QCOMPARE(nearest(QPoint(b1.center().x(), b1.bottom() + 5)), f.id("B/B1"));
    const int between = (std::min(b1.right(), b2.right()) + std::max(b1.left(), b2.left())) / 2;
    const QString left_leaf = b1.left() < b2.left() ? "B/B1" : "B/B2";
    QCOMPARE(nearest(QPoint(between - 2, b1.center().y())), f.id(left_leaf));
    // In B's row above its leaves: B, whose subtree spans them.
    QCOMPARE(nearest(QPoint(b2.center().x(), box("B").center().y())), f.id("B"));
  }

  void connectorsJoinBottomCentresToTopCentres() {
    testing::TempFolder folder;
    write_example(folder);
    Fixture f(folder.path());
    f.tree.resize(900, 600);
    QApplication::processEvents();
    const auto lines = f.tree.connectors();
    QCOMPARE(lines.size(), std::size_t(4));
    const QRect root = f.node("")->geometry();
    const QRect a = f.node("A")->geometry();
    bool found = false;
    for (const auto& line : lines) {
      if (line.last() != QPoint(a.x() + a.width() / 2, a.y())) continue;
      found = true;
      QCOMPARE(line.first(), QPoint(root.x() + root.width() / 2, root.y() + root.height()));
      QCOMPARE(line[1].y(), (a.y() + root.y() + root.height()) / 2);
      QCOMPARE(line[1].x(), line[0].x());
      QCOMPARE(line[2].x(), line[3].x());
    }
    QVERIFY(found);
  }

  void overviewLinesStartWhereTheDrawnBoxEnds() {
    // Far out a box is drawn no taller than wide: the line under it starts at
    // its drawn bottom, with no gap between box and line.
    testing::TempFolder folder;
    write_example(folder);
    Fixture f(folder.path());
    const TreeLayout& layout = f.tree.treeLayout();
    const OverviewLooks looks = overview_looks(layout, nullptr);
    // Narrower than tall, as a wide tree fitted into the view is.
    const double scale_x = 0.05;
    const double scale = 0.1;
    const QRect area(0, 0, 100000, 100000);
    OverviewScene scene{layout, f.tree.metrics(), looks, {}, scale_x, scale, QPoint(0, 0), area};
    QImage image(int(layout.size.width() * scale_x) + 20, int(layout.size.height() * scale) + 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      paint_overview(painter, scene);
    }
    const LaidOutNode& root = layout.nodes[0];
    const int x = int(std::floor(root.box.center().x() * scale_x));
    // Down the root's centre: the last pixel of the box's outline, then the
    // line at once, no white between.
    const QColor outline(0x30, 0x30, 0x30);
    const QColor line(0xa0, 0xa0, 0xa0);
    int bottom = -1;
    for (int y = int(std::floor(root.box.top() * scale)); y < int(layout.nodes[1].box.top() * scale); ++y) {
      if (image.pixelColor(x, y) == outline) bottom = y;
    }
    QVERIFY2(bottom >= 0, "no box drawn at the root");
    // (The box's centre as drawn may lie a pixel off its laid-out one.)
    bool joined = false;
    for (int dx = -1; dx <= 1; ++dx) joined = joined || image.pixelColor(x + dx, bottom + 1) == line;
    QVERIFY2(joined, "a gap between the root's box and its line");
  }

  void singleContainerDrawsOneNodeWithoutConnectors() {
    testing::TempFolder folder;
    folder.write("_container.json", container("only"));
    Fixture f(folder.path());
    QCOMPARE(f.cell(""), QPoint(0, 0));
    QVERIFY(f.tree.connectors().empty());
  }

  void collapseAndExpandKeepNestedStates() {
    testing::TempFolder folder;
    write_example(folder);
    Fixture f(folder.path());
    const QString hidden = "hidden";

    // B collapsed by its own button: its leaves go, it looks collapsed.
    QTest::mouseClick(f.visibility_button("B", 0), Qt::LeftButton);
    QVERIFY(!f.tree.states().at(f.id("B")).visible);
    QVERIFY(!f.drawn("B/B1") && !f.drawn("B/B2"));
    QVERIFY(hasCssClass(f.node("B"), hidden));
    QCOMPARE(static_cast<ContainerNode*>(f.node("B"))->visibilityStack()->currentIndex(), 1);

    // A leaf collapsed gets no `hidden` look: it hides nothing.
    f.tree.toggle_visible(f.id("A"), false);
    QVERIFY(!hasCssClass(f.node("A"), hidden));
    f.tree.toggle_visible(f.id("A"), true);

    // The root toggled closed and open again: B stays collapsed.
    f.tree.toggle_visible(f.id(""));
    QVERIFY(!f.drawn("A") && !f.drawn("B"));
    QVERIFY(hasCssClass(f.node(""), hidden));
    f.tree.toggle_visible(f.id(""));
    QVERIFY(!hasCssClass(f.node(""), hidden));
    QVERIFY(f.drawn("A") && f.drawn("B"));
    QVERIFY(!f.drawn("B/B1") && !f.drawn("B/B2"));
    QVERIFY(hasCssClass(f.node("B"), hidden));
    QCOMPARE(f.tree.connectors().size(), std::size_t(2));

    // A redraw keeps B collapsed; expanding it then draws its leaves.
    f.tree.set_node_template<ContainerNode>();
    QVERIFY(f.node("B/B1") == nullptr);
    QCOMPARE(static_cast<ContainerNode*>(f.node("B"))->visibilityStack()->currentIndex(), 1);
    QTest::mouseClick(f.visibility_button("B", 1), Qt::LeftButton);
    QVERIFY(f.tree.states().at(f.id("B")).visible);
    QVERIFY(f.node("B/B1") && !f.node("B/B1")->isHidden());
    QVERIFY(!hasCssClass(f.node("B"), hidden));
  }

  // An error node names its folder and file as they are, even where they read as HTML.
  void unreadableNodeShowsItsPathAsTyped() {
    testing::TempFolder folder;
    folder.write("_container.json", R"({"name": "root"})");
    folder.write("<b>x<img src=y>/_container.json", "{");
    Fixture f(folder.path());
    f.tree.init_tree();
    auto* broken = qobject_cast<UnreadableNode*>(f.node("<b>x<img src=y>"));
    QVERIFY(broken);
    QCOMPARE(broken->nameLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(broken->nameLabel()->text(), QString("<b>x<img src=y>"));
    QCOMPARE(broken->reasonLabel()->textFormat(), Qt::PlainText);
    // A tooltip is read as HTML when it looks like HTML: it comes escaped and
    // reads back as the path.
    const QString tip = broken->toolTip();
    QVERIFY2(!tip.contains("<b>") && tip.contains("&lt;b&gt;x&lt;img src=y&gt;"), qPrintable(tip));
    QTextDocument shown;
    shown.setHtml(tip);
    QCOMPARE(shown.toPlainText(), QDir(folder.path()).filePath("<b>x<img src=y>/_container.json"));
  }

  // A Container that cannot be read is an error node without its subtree;
  // the rest of the tree is drawn and works. Each broken file is reported
  // once, in words, naming it; again only after it was repaired in between.
  void unreadableContainerIsAnErrorNodeReportedOnce() {
    testing::TempFolder folder;
    write_example(folder);
    Fixture f(folder.path());
    QSignalSpy messages(&f.tree, &DorvProjectTree::message);
    QSignalSpy initialized(&f.tree, &DorvProjectTree::treeInitialized);

    folder.write("B/_container.json", R"({ "name": "B", "type": "site", )");
    f.tree.init_tree();
    QCOMPARE(initialized.size(), 1);
    QCOMPARE(messages.size(), 1);
    const auto message = messages[0][0].value<Message>();
    QCOMPARE(message.type, MessageType::error);
    QCOMPARE(
        message.message,
        QString("Could not read B/_container.json: the file ends before its JSON is complete (line 1, column 32)."));
    QVERIFY(message.raw.has_value());
    // root, A and the error node of B; B1 and B2 are not drawn.
    QCOMPARE(f.tree.states().size(), std::size_t(3));
    auto* broken = qobject_cast<UnreadableNode*>(f.node("B"));
    QVERIFY(broken);
    QCOMPARE(broken->nameLabel()->text(), QString("B"));
    QVERIFY2(broken->reasonLabel()->text().contains("_container.json: the file ends before its JSON is complete"),
             qPrintable(broken->reasonLabel()->text()));
    QVERIFY(hasCssClass(broken, "unreadable"));
    QVERIFY(qobject_cast<ContainerNode*>(f.node("")));
    QVERIFY(qobject_cast<ContainerNode*>(f.node("A")));
    QCOMPARE(f.cell("B").x(), 2);  // a leaf now, beside A
    QCOMPARE(f.tree.connectors().size(), std::size_t(2));

    f.tree.init_tree();  // the same failure: shown, not repeated
    QCOMPARE(messages.size(), 1);
    folder.write("B/_container.json", container("B"));
    f.tree.init_tree();
    QCOMPARE(messages.size(), 1);
    QVERIFY(qobject_cast<ContainerNode*>(f.node("B")));
    QCOMPARE(f.tree.states().size(), std::size_t(5));
    folder.write("B/B1/_container.json", "{not json");
    folder.write("A/data/_asset.json", "[1,");
    f.tree.init_tree();
    QCOMPARE(messages.size(), 3);
    QStringList texts;
    for (int i = 1; i < 3; ++i) texts << messages[i][0].value<Message>().message;
    texts.sort();
    QCOMPARE(texts,
             (QStringList{
                 "Could not read A/data/_asset.json: the file ends before its JSON is complete (line 1, column 4).",
                 "Could not read B/B1/_container.json: a word that is no JSON value (texts need double quotes) "
                 "(line 1, column 3).",
             }));
    QVERIFY(qobject_cast<UnreadableNode*>(f.node("B/B1")));
  }

  void unreadableRootIsOneErrorNode() {
    testing::TempFolder folder;
    write_example(folder);
    folder.write("_container.json", "");
    Fixture f(folder.path());
    QSignalSpy messages(&f.tree, &DorvProjectTree::message);
    f.tree.init_tree();
    QVERIFY(f.tree.root());
    QCOMPARE(f.tree.states().size(), std::size_t(1));
    QVERIFY(qobject_cast<UnreadableNode*>(f.node("")));
    QCOMPARE(messages.size(), 0);  // reported at the first load already
  }

  // A tree change re-reads the changed Container's subtree: its old nodes
  // are deleted and deaf, the rest of the tree keeps its nodes and states.
  void treeChangeReplacesTheChangedSubtree() {
    testing::TempFolder folder;
    write_example(folder);
    Fixture f(folder.path());
    f.tree.toggle_visible(f.id("A"), false);
    QPointer<ContainerNode> old_a = static_cast<ContainerNode*>(f.node("A"));
    QPointer<ContainerNode> old_b = static_cast<ContainerNode*>(f.node("B"));
    QPointer<ContainerNode> old_b1 = static_cast<ContainerNode*>(f.node("B/B1"));
    QSignalSpy initialized(&f.tree, &DorvProjectTree::treeInitialized);
    const auto root_object = f.tree.root();

    testing::answerMessageBoxes({"Exclude"});
    old_b1->exclude_tree();
    QVERIFY(testing::wait_until_read(*f.tree.document()));
    QCOMPARE(initialized.size(), 1);
    QCOMPARE(f.tree.root(), root_object);  // not parsed anew
    QVERIFY(!f.tree.states().contains(f.id("B/B1")));
    QCOMPARE(f.tree.states().size(), std::size_t(4));
    // Deleted by now, or hidden and deaf until its deferred deletion.
    QVERIFY(old_b.isNull() || old_b->isHidden());
    QVERIFY(!f.tree.states().at(f.id("A")).visible);
    f.tree.set_preview(dorv::controller::ContainerFields::type);
    QVERIFY(old_b.isNull() || !old_b->preview().has_value());
    QCOMPARE(old_a->preview(), dorv::controller::ContainerFields::type);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old_b.isNull() && old_b1.isNull());
    QCOMPARE(f.node("A"), old_a.data());
    QCOMPARE(static_cast<ContainerNode*>(f.node("B"))->preview(), dorv::controller::ContainerFields::type);
    QCOMPARE(f.tree.connectors().size(), std::size_t(3));

    // A new child of B: read with B, drawn at once.
    QVERIFY(QDir(f.id("B")).mkdir("B3"));
    QFile file(f.id("B/B3/_container.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(container("B3"));
    file.close();
    f.tree.on_tree_changed(NodeEvent::tree_changed(f.id("B"), "child_added", {{"child", f.id("B/B3").toStdString()}}));
    QVERIFY(testing::wait_until_read(*f.tree.document()));
    QCOMPARE(f.tree.root(), root_object);
    QVERIFY(f.drawn("B/B3"));
    QCOMPARE(f.tree.states().size(), std::size_t(5));
  }

  // A node's menu runs a nested event loop. The tree changing meanwhile (read
  // again, another node's action, the node's parent collapsed) neither
  // deletes the node under its menu nor loses the action chosen after it;
  // both changes are shown once the menu has closed.
  void treeChangesWhileANodesMenuRuns_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("action");
    QTest::newRow("reload, then duplicate") << "reload"
                                            << "Duplicate Tree";
    QTest::newRow("another excluded, then exclude") << "exclude A"
                                                    << "Exclude Tree";
    QTest::newRow("another duplicated, then duplicate") << "duplicate A"
                                                        << "Duplicate Tree";
    QTest::newRow("a child added above, then exclude") << "child of B"
                                                       << "Exclude Tree";
    QTest::newRow("parent collapsed, then duplicate") << "collapse B"
                                                      << "Duplicate Tree";
  }
  void treeChangesWhileANodesMenuRuns() {
    QFETCH(QString, change);
    QFETCH(QString, action);
    testing::TempFolder folder;
    write_example(folder);
    Fixture f(folder.path());
    f.tree.resize(1000, 800);
    f.tree.show();
    QApplication::processEvents();
    QPointer<ProjectTreeNode> b1 = f.node("B/B1");
    QVERIFY(b1);
    QString chosen;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      if (change == "reload") {
        f.tree.init_tree(f.tree.collapsedIds());
      } else if (change == "exclude A") {
        // As A's own Exclude does once answered (its question would close this menu).
        const std::string a = f.id("A").toStdString();
        dorv::controller::exclude_tree(a, false);
        f.tree.on_tree_changed(NodeEvent::tree_changed(f.id("A"), "tree_excluded", {{"_id", a}}));
      } else if (change == "duplicate A") {
        const std::string a = f.id("A").toStdString();
        const std::string copy = dorv::controller::duplicate_tree(a);
        f.tree.on_tree_changed(
            NodeEvent::tree_changed(f.id("A"), "tree_duplicated", {{"original", a}, {"duplicate", copy}}));
      } else if (change == "child of B") {
        folder.write("B/B3/_container.json", container("B3"));
        f.tree.on_tree_changed(NodeEvent::tree_changed(f.id("B"), "child_added", {{"child", "B3"}}));
      } else {
        f.tree.toggle_visible(f.id("B"), false);
      }
      // The menu goes on for a while: what the change deleted later goes now.
      QTimer::singleShot(20, menu, [&, menu] {
        for (QAction* item : menu->actions()) {
          if (item->text() != action) continue;
          chosen = item->text();
          menu->setActiveAction(item);
          QTest::keyClick(menu, Qt::Key_Return);
          return;
        }
        menu->close();
      });
    });
    // Exclude and Duplicate ask first.
    testing::answerMessageBoxes({QString(action).remove(" Tree")});
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, b1->mapToGlobal(at));
    QApplication::sendEvent(b1, &event);
    QCOMPARE(chosen, action);
    QVERIFY(testing::wait_until_read(*f.tree.document()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // What the menu did, on disk and in the tree.
    const QStringList b_children = QDir(f.id("B")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const auto contains = [&](const QString& relative) { return f.tree.states().count(f.id(relative)) > 0; };
    if (action == "Exclude Tree") {
      QVERIFY(!QFile::exists(f.id("B/B1/_container.json")));
      QVERIFY(!contains("B/B1"));
    } else {
      QCOMPARE(b_children.size(), change == "child of B" ? 4 : 3);
      for (const QString& child : b_children) QVERIFY2(contains("B/" + child), qPrintable(child));
    }
    // And the change made while it ran.
    if (change == "exclude A") QVERIFY(!contains("A"));
    if (change == "duplicate A") QCOMPARE(f.tree.root()->children.size(), std::size_t(3));
    if (change == "child of B") QVERIFY(contains("B/B3"));
    if (change == "collapse B") QVERIFY(!f.tree.states().at(f.id("B")).visible);
    QVERIFY(!f.tree.busy());
    // The widgets drawn are the tree's, and each shows its own Container.
    for (const auto& [id, state] : f.tree.states()) {
      auto* node = qobject_cast<ContainerNode*>(state.widget.data());
      if (node != nullptr) QCOMPARE(node->id(), id);
    }
  }

  // Boxes take the room their preview needs (an unreadable one its reason),
  // and the layout follows them:
  // after the preview changes and after a Refresh, no box overlaps another,
  // each child is below its parent's bottom, every connector ends on the
  // edges of its two boxes, and no text in a box runs into other text.
  void layoutFollowsThePreviewsBoxSizes_data() {
    QTest::addColumn<dorv::controller::ContainerFields>("preview");
    QTest::newRow("metadata") << dorv::controller::ContainerFields::metadata;
    QTest::newRow("assets") << dorv::controller::ContainerFields::assets;
    QTest::newRow("scripts") << dorv::controller::ContainerFields::scripts;
    QTest::newRow("description") << dorv::controller::ContainerFields::description;
  }
  void layoutFollowsThePreviewsBoxSizes() {
    QFETCH(dorv::controller::ContainerFields, preview);
    testing::TempFolder folder;
    write_example(folder);
    // Much to show in the root and in B, little in the others.
    folder.write("_container.json",
                 "{\"name\": \"root\", \"description\": \"A study of rivers, lakes and the weather over them, "
                 "measured every day of three years by four teams.\", \"metadata\": {\"lab\": \"Dorv Data\", "
                 "\"instrument\": \"thermo-1\", \"unit\": \"C\", \"site\": \"north\", \"latitude\": 61.2, "
                 "\"calibrated\": true, \"operator\": \"Ana\", \"remark\": \"a longer text that wraps\"}}");
    folder.write("A/_container.json", "{\"name\": \"A\", \"metadata\": {\"date\": \"2026-11-03\"}}");
    for (int i = 0; i < 6; ++i)
      folder.write(QString("B/asset-%1/_asset.json").arg(i),
                   "{\"name\": \"readings " + QByteArray::number(i) + "\", \"file\": \"data.csv\"}");
    QByteArray scripts = "[";
    for (const char* name : {"a", "b", "c", "d", "e"})
      scripts += QByteArray(scripts.size() > 1 ? ", " : "") + "{\"script\": \"" + name + ".py\"}";
    folder.write("B/_scripts.json", scripts + "]");
    // And a Container that cannot be read, its reason wrapped over lines.
    folder.write("B/B2/_container.json", "{\"name\": \"B2\", \"type\": ");
    Fixture f(folder.path());
    f.tree.resize(1200, 1400);
    f.tree.show();
    QApplication::processEvents();

    const auto check = [&](const char* when) {
      QApplication::processEvents();
      std::map<QString, QRect> boxes;
      for (const auto& [id, state] : f.tree.states()) {
        QVERIFY2(state.widget, qPrintable(id));
        boxes[id] = state.widget->geometry();
      }
      for (auto a = boxes.begin(); a != boxes.end(); ++a)
        for (auto b = std::next(a); b != boxes.end(); ++b)
          QVERIFY2(!a->second.intersects(b->second),
                   qPrintable(QString("%1: %2 and %3").arg(when, a->first, b->first)));
      std::size_t joined = 0;
      for (const auto& [id, box] : boxes) {
        const auto parent = f.tree.document()->parent_id(id);
        if (!parent) continue;
        const QRect above = boxes.at(*parent);
        QVERIFY2(box.top() > above.bottom(), qPrintable(QString("%1: %2 under its parent").arg(when, id)));
        // Its connector: from the parent's bottom edge to the child's top edge.
        const QPoint from(above.x() + above.width() / 2, above.y() + above.height());
        const QPoint to(box.x() + box.width() / 2, box.y());
        bool found = false;
        for (const QPolygon& line : f.tree.connectors()) found = found || (line.first() == from && line.last() == to);
        QVERIFY2(found, qPrintable(QString("%1: connector to %2").arg(when, id)));
        ++joined;
      }
      QCOMPARE(joined, f.tree.connectors().size());
      // The labels shown in each box, within it and apart from each other.
      for (const auto& [id, state] : f.tree.states()) {
        const QRect inside = state.widget->contentsRect();
        std::vector<QRect> texts;
        for (QLabel* label : state.widget->findChildren<QLabel*>()) {
          if (!label->isVisibleTo(state.widget) || label->text().isEmpty()) continue;
          const QRect at(label->mapTo(state.widget.data(), QPoint(0, 0)), label->size());
          QVERIFY2(inside.contains(at), qPrintable(QString("%1: %2 of %3 outside").arg(when, label->text(), id)));
          // A wrapped text as tall as its lines at the width it has.
          const int least =
              label->wordWrap() ? label->heightForWidth(label->width()) : label->minimumSizeHint().height();
          QVERIFY2(at.height() >= least, qPrintable(QString("%1: %2 of %3 squeezed").arg(when, label->text(), id)));
          for (const QRect& other : texts)
            QVERIFY2(!other.intersects(at), qPrintable(QString("%1: %2 of %3 overlaps").arg(when, label->text(), id)));
          texts.push_back(at);
        }
      }
    };
    f.tree.set_preview(preview);
    check("preview set");
    if (QTest::currentTestFailed()) return;
    f.tree.init_tree(f.tree.collapsedIds());
    check("after a refresh");
    if (QTest::currentTestFailed()) return;
    f.tree.set_preview(dorv::controller::ContainerFields::type);
    f.tree.set_preview(preview);
    check("preview set again");
    // With DORV_TREE_PNG set, the picture is written there to be looked at.
    const QString png = qEnvironmentVariable("DORV_TREE_PNG");
    if (!png.isEmpty()) QVERIFY(f.tree.grab().save(png + "-" + QTest::currentDataTag() + ".png"));
  }

  // A failing action arrives as one error message with the failure's text.
  void failingActionBecomesAnErrorMessage() {
    testing::TempFolder folder;
    write_example(folder);
    Fixture f(folder.path());
    QSignalSpy messages(&f.tree, &DorvProjectTree::message);
    QVERIFY(QDir(f.id("A")).removeRecursively());
    testing::answerMessageBoxes({"Exclude"});
    static_cast<ContainerNode*>(f.node("A"))->exclude_tree();
    QCOMPARE(messages.size(), 1);
    const auto message = messages[0][0].value<Message>();
    QCOMPARE(message.type, MessageType::error);
    QCOMPARE(message.message, f.id("A") + " is not a Container.");

    const FileOpener previous = set_file_opener(
        [](const QString& path) { throw dorv::core::DorvError("Could not open " + path.toStdString() + "."); });
    static_cast<ContainerNode*>(f.node("B"))->open_file(f.id("B"));
    set_file_opener(previous);
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[1][0].value<Message>().message, "Could not open " + f.id("B") + ".");
  }

  // A renamed root is opened through the document, which says so before its read.
  void rootPropertiesChangeTheDocumentRoot() {
    testing::TempFolder folder;
    write_example(folder);
    Fixture f(folder.path());
    const QString renamed = f.id("C");
    QDir(folder.path()).rename("B", "C");
    const auto event = NodeEvent::tree_changed(f.id(""), "properties_updated",
                                               {{"_id", f.id("").toStdString()}, {"new_id", f.id("C/").toStdString()}});
    QSignalSpy roots(f.tree.document(), &ProjectDocument::rootPathChanged);
    f.tree.on_tree_changed(event);
    QCOMPARE(f.tree.document()->root_path(), renamed);
    QCOMPARE(roots.size(), 1);
    QVERIFY(testing::wait_until_read(*f.tree.document()));
    QVERIFY(f.tree.root());
    QCOMPARE(f.tree.states().size(), std::size_t(3));
  }

  void handlersRunInOrderAndUnknownRemovalFails() {
    DorvProjectTree tree;
    QStringList log;
    NodeEventHandler first = [&](const NodeEvent&, DorvProjectTree&) { log << "first"; };
    NodeEventHandler second = [&](const NodeEvent&, DorvProjectTree&) { log << "second"; };
    tree.add_node_event_handler("note_changed", first);
    tree.add_node_event_handler("note_changed", second);
    tree.on_node_event(NodeEvent{"x", "note_changed", {}, nullptr});
    tree.remove_node_event_handler("note_changed", first);
    tree.on_node_event(NodeEvent{"x", "note_changed", {}, nullptr});
    QCOMPARE(log, (QStringList{"first", "second", "second"}));
    QVERIFY_THROWS_EXCEPTION(dorv::core::ValueError, tree.remove_node_event_handler("note_changed", first));
  }

  // The demo project drawn: no two boxes overlap and every child is joined.
  // With DORV_TREE_PNG set, the picture is written there to be looked at.
  void demoProjectDraws() {
    Fixture f(QStringLiteral(DORV_SOURCE_DIR "/examples/demo"));
    QVERIFY(f.tree.root());
    f.tree.set_preview(dorv::controller::ContainerFields::assets);
    f.tree.resize(f.tree.sizeHint().expandedTo(QSize(400, 300)));
    QApplication::processEvents();
    std::vector<QRect> boxes;
    for (const auto& [id, state] : f.tree.states()) boxes.push_back(state.widget->geometry());
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) QVERIFY(!boxes[i].intersects(boxes[j]));
    QCOMPARE(f.tree.connectors().size(), f.tree.states().size() - 1);
    const QString png = qEnvironmentVariable("DORV_TREE_PNG");
    if (png.isEmpty()) return;
    QVERIFY(f.tree.grab().save(png));
    // The Scripts preview with one site collapsed.
    f.tree.set_preview(dorv::controller::ContainerFields::scripts);
    f.tree.toggle_visible(f.id("site-north"));
    f.tree.resize(f.tree.sizeHint());
    QApplication::processEvents();
    QVERIFY(f.tree.grab().save(png + "-scripts.png"));
  }
};

QTEST_MAIN(ProjectTreeTest)
#include "project_tree_test.moc"
