#pragma once
// The project's Container tree drawn as boxes, each parent centred over its
// children and joined to them by lines. A view over the ProjectDocument, which
// reads the project (on every root it is asked to open) and holds every state;
// the tree computes where each Container goes (tree_layout.hpp) and makes node
// widgets only for those in and around the visible area, dropping them as
// they scroll away. Zoomed out, it paints every Container as a small box
// instead. It routes the nodes' events: collapse, reloads and errors it
// handles itself, clicks go on to the project view.
#include <QAbstractScrollArea>
#include <QPolygon>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "controller/enums.hpp"
#include "controller/parser/container.hpp"
#include "desktop/components/project_tree/overview_painter.hpp"
#include "desktop/components/project_tree/project_tree_node.hpp"
#include "desktop/components/project_tree/tree_events.hpp"
#include "desktop/components/project_tree/tree_layout.hpp"
#include "desktop/document/node_state.hpp"
#include "desktop/document/project_document.hpp"
#include "desktop/lib/message.hpp"

class QMouseEvent;

namespace dorv::desktop {

class DorvProjectTree;

// A node event handler. Copies share one identity, which is what removal
// compares: keep the object you registered to remove it later.
class NodeEventHandler {
 public:
  using Function = std::function<void(const NodeEvent& event, DorvProjectTree& tree)>;

  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, NodeEventHandler> &&
           std::is_invocable_v<F&, const NodeEvent&, DorvProjectTree&>)
      NodeEventHandler(F&& function)  // NOLINT(google-explicit-constructor)
      : function_(std::make_shared<const Function>(std::forward<F>(function))) {}

  void operator()(const NodeEvent& event, DorvProjectTree& tree) const { (*function_)(event, tree); }
  bool operator==(const NodeEventHandler& other) const { return function_ == other.function_; }

 private:
  std::shared_ptr<const Function> function_;
};

class DorvProjectTree : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Below this zoom the tree is painted, without node widgets.
  static constexpr double min_scale = 1e-4;

  // Without a `project`, the tree keeps a model of its own.
  explicit DorvProjectTree(QWidget* parent = nullptr, ProjectDocument* project = nullptr);

  ProjectDocument* document() const { return project_; }
  QString root_path() const;
  const std::shared_ptr<controller::Container>& root() const { return project_->root(); }
  const std::map<QString, NodeState>& states() const { return project_->states(); }
  std::optional<controller::ContainerFields> preview() const { return project_->preview(); }
  const TreeLayout& treeLayout() const { return layout_; }
  const LayoutMetrics& metrics() const { return metrics_; }

  // Stores the template and draws the tree anew with it.
  void set_node_template(NodeTemplate node_template);
  template <class Node>
  void set_node_template() {
    set_node_template([](std::shared_ptr<controller::Container> container, const QString& root_path) {
      return static_cast<ProjectTreeNode*>(new Node(std::move(container), root_path));
    });
  }

  void add_node_event_handler(const QString& name, const NodeEventHandler& handler);
  // core::ValueError when that handler is not registered under the name.
  void remove_node_event_handler(const QString& name, const NodeEventHandler& handler);

  // Reads the project now and draws it anew (ProjectDocument::load): a
  // Container that cannot be read is drawn as an unreadable node without its
  // subtree. Containers named in `collapsed` are drawn collapsed.
  void init_tree(const std::set<QString>& collapsed = {});
  // Re-reads one Container's subtree and draws it anew; the rest of the tree,
  // its states, the scroll and the zoom stay (ProjectDocument::reread_subtree).
  void reload_subtree(const QString& id);
  // The Containers collapsed now.
  std::set<QString> collapsedIds() const { return project_->collapsed_ids(); }
  void set_preview(std::optional<controller::ContainerFields> kind);
  // Collapses (false) or expands (true) a node; without `visible` toggles its
  // stored state. Only with `set_state` is the state stored.
  void toggle_visible(const QString& id, std::optional<bool> visible = std::nullopt, bool set_state = true);

  // Whether a node's code runs around a nested event loop (its menu, a
  // dialog's Submit): init_tree and reload_subtree then wait until it
  // returns, so the node and the tree it acts on stay as they are.
  bool busy() const;

  // Drops every node widget and draws what is in view again.
  void create_tree();
  // Drops every node widget: disconnected and deleted, they never see
  // another tree event.
  void clear();

  void on_click(QMouseEvent& event, const QString& id);
  void on_dbl_click(QMouseEvent& event, const QString& id);
  void on_node_event(const NodeEvent& event);
  void on_tree_changed(const NodeEvent& event);

  // The connector polylines drawn, parent anchor to child anchor, in the
  // viewport's coordinates.
  std::vector<QPolygon> connectors() const;
  // The node widgets alive now.
  std::size_t liveNodes() const { return live_.size(); }

  // Zoom: 1 is 100%, where nodes are widgets.
  double scale() const { return scale_; }
  // Keeps the content point under `anchor` (viewport coordinates; the
  // centre by default) where it is.
  void setScale(double scale, std::optional<QPoint> anchor = std::nullopt);
  // The vertical zoom: the same as scale() except where zooming out a wide
  // tree would squash its generations together.
  double scaleY() const;
  // The zoom at which the whole tree fits the view (at most 100%).
  double fitScale() const;
  void fit() { setScale(fitScale()); }
  // Zooms to 100% with the content point (at 100%) in the middle.
  void zoomTo(const QPoint& content);
  // Scrolls so the node is in the middle; false when it is not drawn. Until
  // the user scrolls or zooms, again whenever the view changes size.
  bool centerOn(const QString& id);
  // Whether some of the node's box is in view.
  bool inView(const QString& id) const;
  // A viewport point's content point at 100%.
  QPoint contentPoint(const QPoint& viewport_point) const;
  // The top left of the viewport in scaled content coordinates (negative
  // while the content is smaller than the view and centred in it).
  QPoint offset() const;

  QSize sizeHint() const override;

 signals:
  void treeInitialized();
  void nodeEvent(const dorv::desktop::NodeEvent& event);
  void treeEvent(const dorv::desktop::TreeEvent& event);
  void message(const dorv::desktop::Message& message);
  void scaleChanged(double scale);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The re-reads held back while a node was busy, once none is.
  void after_busy();
  // Deletes a widget the tree no longer shows; a busy one once it is idle.
  static void dispose(ProjectTreeNode* widget);
  // The layout from the model's states, then the widgets for it.
  void relayout();
  void update_scroll_bars();
  // Makes the widgets for what is in view and drops the others.
  void realize();
  // A spare widget bound to the node, or a new one.
  ProjectTreeNode* make_node(const LaidOutNode& laid);
  std::shared_ptr<controller::Container> shared_container(const LaidOutNode& laid) const;
  // Takes the node's widget off it and keeps the widget as a spare.
  void release_node(const QString& id);
  void drop_node(const QString& id);
  static QString bound_id(const QWidget* widget);
  void mark_selection(const QString& id);
  void mark_asset(const QString& container_id, const QString& asset_id, bool selected);
  // The node an arrow key moves to from `from`.
  std::optional<QString> neighbour(const QString& from, int key) const;
  QRect scaled(const QRect& box) const;

  ProjectDocument* project_;
  NodeTemplate node_template_;
  std::map<QString, std::vector<NodeEventHandler>> handlers_;
  LayoutMetrics metrics_;
  TreeLayout layout_;
  std::map<QString, ProjectTreeNode*> live_;
  // Widgets of nodes that scrolled away, to show the next ones.
  std::vector<ProjectTreeNode*> spare_;
  static constexpr std::size_t max_spare_nodes = 64;
  static constexpr const char* bound_id_property = "dorv_container_id";
  // Each Container's box height: estimated, or what its widget needed when
  // drawn; forgotten when the preview or the Containers change.
  std::map<QString, int> heights_;
  // While relayout runs for heights measured just now.
  bool remeasuring_ = false;
  // The overview's colours, by layout index; stale after a change of the
  // layout or the status.
  OverviewLooks looks_;
  bool looks_stale_ = true;
  double scale_ = 1.0;
  // The node last centred, centred again when the view changes size until
  // the user scrolls.
  std::optional<QString> centred_;
  // While the tree moves its own scroll bars.
  bool adjusting_ = false;
  // In the overview, where the left button went down (a drag pans, a click
  // zooms in), and the last point of a drag.
  std::optional<QPoint> pressed_at_;
  std::optional<QPoint> dragged_to_;
};

}  // namespace dorv::desktop
