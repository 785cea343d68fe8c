// The project view on a tree wider than the screen: node widgets only where
// the view is, made and dropped as it scrolls and working the moment they
// appear; the zoomed-out overview; arrow keys and "Go to root".
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <climits>

#include "desktop/analysis/run_status.hpp"
#include "desktop/analysis/status_worker.hpp"
#include "desktop/components/metadata/container_preview_combo_box.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project/search_panel.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/project_tree/node_texts.hpp"
#include "desktop/components/project_tree/overview_painter.hpp"
#include "desktop/components/run/status_badge.hpp"
#include "desktop/components/search/resource_search_widget.hpp"
#include "desktop/document/project_watcher.hpp"
#include "desktop/lib/css_class.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::controller::ContainerFields;

namespace {

constexpr int groups = 6;
constexpr int leaves = 8;

// root > g0..g5 > g?/l0..l7: 48 leaves, far wider than the view.
struct Fixture {
  Fixture() {
    folder.write("_container.json", R"({"name": "root"})");
    for (int g = 0; g < groups; ++g) {
      folder.write(QString("g%1/_container.json").arg(g), R"({"name": "group", "type": "site"})");
      for (int l = 0; l < leaves; ++l)
        folder.write(QString("g%1/l%2/_container.json").arg(g).arg(l), R"({"name": "leaf", "type": "day"})");
    }
    view.document()->open(folder.path());
    testing::wait_until_read(*view.document());
    view.resize(1000, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    settle();
  }
  QString id(const QString& relative) const { return relative.isEmpty() ? folder.path() : folder.file(relative); }
  ContainerNode* node(const QString& relative) const {
    return static_cast<ContainerNode*>(tree()->states().at(id(relative)).widget.data());
  }
  DorvProjectTree* tree() const { return view.tree(); }
  // The node widgets shown in the view now (spares wait hidden).
  int live() const {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int shown = 0;
    for (const auto* node : tree()->viewport()->findChildren<ContainerNode*>(Qt::FindDirectChildrenOnly))
      shown += node->isHidden() ? 0 : 1;
    return shown;
  }
  bool in_view(const QString& relative) const {
    const QWidget* widget = node(relative);
    return widget != nullptr && tree()->viewport()->rect().contains(widget->geometry().center());
  }
  void settle() const { QApplication::processEvents(); }

  testing::SettingsScope settings;
  testing::TempFolder folder;
  DorvProject view;
};

}  // namespace

class ProjectViewScaleTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QSettings().clear(); }

  void opensWithTheRootInTheMiddle() {
    Fixture f;
    QVERIFY(f.in_view(""));
    const QRect root = f.node("")->geometry();
    QVERIFY(qAbs(root.center().x() - f.tree()->viewport()->width() / 2) < 20);
    QCOMPARE(f.tree()->scale(), 1.0);
  }

  // Scrolling makes the nodes coming into view and drops those leaving it;
  // a node made late takes clicks and the preview chosen before.
  void scrollingMakesAndDropsNodeWidgets() {
    Fixture f;
    const int all = static_cast<int>(f.tree()->states().size());
    const int before = f.live();
    QVERIFY2(before > 0 && before < all / 2, qPrintable(QString::number(before)));
    QCOMPARE(static_cast<int>(f.tree()->liveNodes()), before);
    // The leaves at both ends (the children come in the folder listing's order).
    const auto& layout = f.tree()->treeLayout();
    QString left, right;
    int low = INT_MAX, high = -1;
    for (const auto& node : layout.nodes) {
      if (node.has_children) continue;
      if (node.col < low) low = node.col, left = node.id;
      if (node.col > high) high = node.col, right = node.id;
    }
    auto widget = [&](const QString& id) {
      return static_cast<ContainerNode*>(f.tree()->states().at(id).widget.data());
    };
    auto in_view = [&](const QString& id) {
      return widget(id) != nullptr && f.tree()->viewport()->rect().contains(widget(id)->geometry().center());
    };
    QVERIFY(widget(left) == nullptr && widget(right) == nullptr);

    f.view.previewBox()->setCurrentType(ContainerFields::type);
    f.tree()->verticalScrollBar()->setValue(f.tree()->verticalScrollBar()->maximum());
    f.tree()->horizontalScrollBar()->setValue(0);
    f.settle();
    QVERIFY(in_view(left));
    QVERIFY(widget(right) == nullptr);
    QVERIFY(f.live() < all / 2);
    ContainerNode* first = widget(left);
    QCOMPARE(first->preview(), ContainerFields::type);
    QCOMPARE(first->previewStack()->currentWidget()->property("text").toString(), QString("day"));

    QTest::mouseClick(first->nameLabel(), Qt::LeftButton);
    QTRY_COMPARE(f.view.selectedContainers(), QStringList{left});
    QVERIFY(hasCssClass(first, "selected"));

    // Away and back: a new widget, still selected, with the preview chosen
    // while it had none.
    f.tree()->horizontalScrollBar()->setValue(f.tree()->horizontalScrollBar()->maximum());
    f.settle();
    QVERIFY(widget(left) == nullptr);
    QVERIFY(in_view(right));
    QVERIFY(f.live() < all / 2);
    f.view.previewBox()->setCurrentType(ContainerFields::tags);
    f.tree()->horizontalScrollBar()->setValue(0);
    f.settle();
    QVERIFY(hasCssClass(widget(left), "selected"));
    QCOMPARE(widget(left)->preview(), ContainerFields::tags);
  }

  // A widget that scrolled away shows a Container coming into view: its
  // texts, preview, badge, clicks and buttons are that Container's.
  void widgetsMoveToTheContainersScrollingIn() {
    Fixture f;
    f.view.previewBox()->setCurrentType(ContainerFields::type);
    QSet<const QObject*> before;
    for (const auto* node : f.tree()->viewport()->findChildren<ContainerNode*>()) before.insert(node);
    // The group drawn rightmost (the folder listing orders the children).
    QString last_group;
    int rightmost = -1;
    for (const auto& node : f.tree()->treeLayout().nodes) {
      if (node.row == 2 && node.col > rightmost) rightmost = node.col, last_group = node.id;
    }
    f.tree()->horizontalScrollBar()->setValue(f.tree()->horizontalScrollBar()->maximum());
    f.settle();
    auto widget = [&](const QString& id) {
      return static_cast<ContainerNode*>(f.tree()->states().at(id).widget.data());
    };
    // A leaf of the last group drawn by a widget made for another Container.
    QString leaf;
    for (int l = 0; l < leaves && leaf.isEmpty(); ++l) {
      const QString id = last_group + QString("/l%1").arg(l);
      if (widget(id) != nullptr && before.contains(widget(id))) leaf = id;
    }
    QVERIFY2(!leaf.isEmpty(), "no widget was reused");
    ContainerNode* moved = widget(leaf);
    QCOMPARE(moved->id(), leaf);
    QCOMPARE(moved->nameLabel()->text(), QString("leaf"));
    QCOMPARE(moved->previewStack()->currentWidget()->property("text").toString(), QString("day"));
    QCOMPARE(moved->statusBadge()->containerId(), leaf);
    QVERIFY(!hasCssClass(moved, "selected"));
    QTest::mouseClick(moved->nameLabel(), Qt::LeftButton);
    QTRY_COMPARE(f.view.selectedContainers(), QStringList{leaf});

    ContainerNode* group = widget(last_group);
    QVERIFY(group != nullptr);
    QCOMPARE(group->id(), last_group);
    qobject_cast<QPushButton*>(group->visibilityStack()->widget(0))->click();
    f.settle();
    QVERIFY(!f.tree()->states().at(last_group).visible);
    // Hidden spares are few, whatever the scroll.
    const auto all = f.tree()->viewport()->findChildren<ContainerNode*>(Qt::FindDirectChildrenOnly);
    QVERIFY(all.size() <= f.live() + 64);
  }

  // "Out of date only" leaves the other Containers out of the layout: they
  // take no cell and have no widget; their ancestors stay. The overview
  // colours a subtree by the worst status inside.
  // A change on disk beside the root reads the whole project again, on the
  // pool: the scroll position stays once it is there.
  void aWholeProjectReadFromDiskKeepsTheScroll() {
    Fixture f;
    f.view.watcher()->set_settle_ms(50);
    QTRY_VERIFY_WITH_TIMEOUT(f.view.watcher()->settled(), 60000);
    QScrollBar* across = f.tree()->horizontalScrollBar();
    across->setValue(across->maximum() / 3);
    const int kept = across->value();
    QVERIFY(kept > 0);
    QSignalSpy changes(f.view.watcher(), &ProjectWatcher::changed);
    f.folder.write("_container.json", R"({"name": "root renamed"})");
    QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 60000);
    QVERIFY(testing::wait_until_read(*f.view.document()));
    QCOMPARE(display_name(*f.tree()->root()), QString("root renamed"));
    QCOMPARE(across->value(), kept);
  }

  void outOfDateOnlyTakesNoCells() {
    Fixture f;
    const std::size_t all = f.tree()->treeLayout().nodes.size();
    RunStatus* store = f.tree()->document()->run_status();
    // The view's own status read must not land on top of the one made here.
    QTRY_VERIFY_WITH_TIMEOUT(store->known() && !f.view.statusWorker()->busy(), 60000);
    StatusSnapshot snapshot;
    for (const auto& [id, state] : f.tree()->states()) snapshot.containers.push_back({id, std::nullopt, {}, true});
    const QString stale = f.id("g1/l3");
    for (auto& entry : snapshot.containers) {
      if (entry.id == stale) entry.reason = QString("never run");
    }
    store->apply(snapshot);
    const OverviewLooks looks = overview_looks(f.tree()->treeLayout(), store);
    const auto& layout = f.tree()->treeLayout();
    auto at = [&](const QString& relative) { return static_cast<std::size_t>(*layout.find(f.id(relative))); };
    QCOMPARE(looks.own[at("")], OverviewLook::up_to_date);
    QCOMPARE(looks.worst[at("")], OverviewLook::out_of_date);
    QCOMPARE(looks.worst[at("g1")], OverviewLook::out_of_date);
    QCOMPARE(looks.worst[at("g0")], OverviewLook::up_to_date);

    store->set_only_out_of_date(true);
    f.settle();
    QStringList drawn;
    for (const auto& node : f.tree()->treeLayout().nodes) drawn << node.id;
    QCOMPARE(drawn, (QStringList{f.id(""), f.id("g1"), stale}));
    QCOMPARE(f.live(), 3);
    QVERIFY(f.node("g0") == nullptr);
    QVERIFY(f.node("g1/l3") != nullptr && !f.node("g1/l3")->isHidden());
    // A Container falling out of date later shows up.
    StatusSnapshot later = snapshot;
    for (auto& entry : later.containers) {
      if (entry.id == f.id("g4/l0")) entry.reason = QString("script changed");
    }
    store->apply(later);
    f.settle();
    QVERIFY(f.tree()->treeLayout().find(f.id("g4/l0")).has_value());
    QVERIFY(f.tree()->treeLayout().find(f.id("g4")).has_value());

    store->set_only_out_of_date(false);
    f.settle();
    QCOMPARE(f.tree()->treeLayout().nodes.size(), all);
  }

  // The overview paints boxes without widgets; zooming back keeps the
  // selection and the collapsed nodes; a click zooms to where it was.
  void overviewKeepsSelectionAndCollapse() {
    Fixture f;
    f.view.select_container(f.id("g1"));
    f.tree()->toggle_visible(f.id("g2"), false);
    const auto collapsed = f.tree()->collapsedIds();

    f.view.fitButton()->click();
    f.settle();
    QVERIFY(f.tree()->scale() < 0.2);
    QCOMPARE(f.live(), 0);
    QCOMPARE(f.tree()->horizontalScrollBar()->maximum(), 0);  // all of it in view
    QVERIFY(!f.tree()->viewport()->grab().isNull());
    QCOMPARE(f.view.selectedContainers(), QStringList{f.id("g1")});

    // Ctrl+wheel zooms in step by step; Ctrl+0 is 100%.
    const double fitted = f.tree()->scale();
    const QPoint at = f.tree()->viewport()->rect().center();
    QWheelEvent wheel(at, f.tree()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.tree()->viewport(), &wheel);
    QVERIFY(f.tree()->scale() > fitted && f.tree()->scale() < 1.0);
    f.tree()->fit();

    // A click on g2's painted box: 100% there, g2 in view, still collapsed.
    const auto& layout = f.tree()->treeLayout();
    const QRect box = layout.nodes.at(static_cast<std::size_t>(*layout.find(f.id("g2")))).box;
    const double scale = f.tree()->scale();
    const QPoint click =
        QPoint(static_cast<int>(box.center().x() * scale), static_cast<int>(box.center().y() * f.tree()->scaleY())) -
        f.tree()->offset();
    QTest::mouseClick(f.tree()->viewport(), Qt::LeftButton, Qt::NoModifier, click);
    f.settle();
    QCOMPARE(f.tree()->scale(), 1.0);
    QVERIFY(f.in_view("g2"));
    QCOMPARE(f.tree()->collapsedIds(), collapsed);
    QVERIFY(hasCssClass(f.node("g2"), "hidden"));
    QVERIFY(f.tree()->states().at(f.id("g2/l0")).widget.isNull());
    QCOMPARE(f.view.selectedContainers(), QStringList{f.id("g1")});
    f.view.center(f.id("g1"));
    QVERIFY(hasCssClass(f.node("g1"), "selected"));
  }

  // In the overview a drag pans the view (the content follows the pointer)
  // and zooms nowhere; Ctrl+wheel zooms with the point under the pointer
  // kept in place, out of 100% and in again.
  void overviewDragPansAndWheelZoomKeepsThePointerPoint() {
    Fixture f;
    f.tree()->setScale(0.4);
    f.settle();
    QVERIFY(f.tree()->horizontalScrollBar()->maximum() > 600);
    f.tree()->horizontalScrollBar()->setValue(f.tree()->horizontalScrollBar()->maximum() / 2);
    QWidget* viewport = f.tree()->viewport();
    const QPoint from(600, 300);
    const QPoint grabbed = f.tree()->contentPoint(from);
    const int across = f.tree()->horizontalScrollBar()->value();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QPoint to = from;
    for (int step = 0; step < 10; ++step) {
      to -= QPoint(30, 0);
      QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    f.settle();
    QCOMPARE(f.tree()->scale(), 0.4);
    QCOMPARE(f.tree()->horizontalScrollBar()->value(), across + 300);
    QCOMPARE(f.tree()->contentPoint(to).x(), grabbed.x());
    // A click without moving still zooms in.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, from);
    f.settle();
    QCOMPARE(f.tree()->scale(), 1.0);

    // From 100% out into the overview and back in part of the way.
    for (const QPoint& at : {QPoint(820, 450), QPoint(150, 100), QPoint(500, 300)}) {
      for (const int delta : {-120, -240, 120, -360, 240}) {
        const double before_scale = f.tree()->scale();
        const QPoint before = f.tree()->contentPoint(at);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QVERIFY(f.tree()->scale() != before_scale);
        // Within a pixel of the view at the coarser of the two zooms; only
        // where the tree's edge would come into the view is it held there
        // (the generations fill the height once zoomed out, a tree narrower
        // than the view is centred).
        const double tolerance = 1.0 / std::min(before_scale, f.tree()->scale()) + 1;
        const QPoint after = f.tree()->contentPoint(at);
        const auto held = [](const QScrollBar* bar) {
          return bar->value() == bar->minimum() || bar->value() == bar->maximum();
        };
        QVERIFY2((qAbs(after.x() - before.x()) <= tolerance || held(f.tree()->horizontalScrollBar())) &&
                     (qAbs(after.y() - before.y()) <= tolerance || held(f.tree()->verticalScrollBar())),
                 qPrintable(QString("(%1, %2) to (%3, %4) at %5 -> %6")
                                .arg(before.x())
                                .arg(before.y())
                                .arg(after.x())
                                .arg(after.y())
                                .arg(before_scale)
                                .arg(f.tree()->scale())));
      }
    }
  }

  // Arrow keys walk the tree selecting as they go; "Go to root" comes back.
  void arrowKeysAndGoToRoot() {
    Fixture f;
    f.tree()->setFocus();
    QTest::keyClick(f.tree(), Qt::Key_Down);  // nothing selected: the root
    QCOMPARE(f.view.selectedContainers(), QStringList{f.id("")});
    QTest::keyClick(f.tree(), Qt::Key_Down);
    const QString first_group = f.view.selectedContainers().value(0);
    QCOMPARE(f.tree()->document()->parent_id(first_group), f.id(""));
    QTest::keyClick(f.tree(), Qt::Key_Right);
    const QString second_group = f.view.selectedContainers().value(0);
    QVERIFY(second_group != first_group);
    QCOMPARE(f.tree()->document()->parent_id(second_group), f.id(""));
    QTest::keyClick(f.tree(), Qt::Key_Left);
    QCOMPARE(f.view.selectedContainers(), QStringList{first_group});
    QTest::keyClick(f.tree(), Qt::Key_Up);
    QCOMPARE(f.view.selectedContainers(), QStringList{f.id("")});

    f.tree()->horizontalScrollBar()->setValue(f.tree()->horizontalScrollBar()->maximum());
    f.settle();
    QVERIFY(!f.in_view(""));
    f.view.rootButton()->click();
    f.settle();
    QVERIFY(f.in_view(""));
  }

  // A search says what it found and brings a match into view when none is
  // on screen; a match already in view keeps the scroll.
  void searchShowsWhatItFound() {
    Fixture f;
    f.folder.write("g5/l7/_container.json", R"({"name": "far", "type": "day"})");
    f.view.reinitialize_tree();
    QVERIFY(testing::wait_until_read(*f.view.document()));
    f.settle();
    QVERIFY(!f.in_view("g5/l7"));
    f.view.searchToggle()->click();
    QLabel* result = f.view.searchPanel()->resultLabel();
    QVERIFY(result->text().isEmpty());

    const auto search = [&](const QString& name) {
      f.view.searchForm()->nameField()->setText(name);
      f.view.searchPanel()->searchButton()->click();
      f.settle();
    };
    search("far");
    QCOMPARE(f.view.selectedContainers(), QStringList{f.id("g5/l7")});
    QCOMPARE(result->text(), QString("1 Container matched."));
    QVERIFY(f.in_view("g5/l7"));

    search("leaf");
    QCOMPARE(result->text(), QString("47 Containers matched."));
    const int scrolled = f.tree()->horizontalScrollBar()->value();
    QVERIFY(f.in_view("g5/l7"));  // no longer a match, but the others beside it are
    QCOMPARE(f.tree()->horizontalScrollBar()->value(), scrolled);

    search("nothing by this name");
    QCOMPARE(result->text(), QString("No Container or Asset matched."));
    QVERIFY(f.view.selectedContainers().isEmpty());
    QCOMPARE(f.tree()->horizontalScrollBar()->value(), scrolled);
  }
};

QTEST_MAIN(ProjectViewScaleTest)
#include "project_view_scale_test.moc"
