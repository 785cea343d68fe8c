#pragma once
// The project's Container tree drawn as boxes on a grid, each parent centred
// over its children and joined to them by lines. Parses the project on every
// change of the file model's root path, keeps one NodeState per Container,
// collapses and expands nodes, sends the preview choice to every node and
// routes the nodes' events: collapse, reloads and errors it handles itself,
// clicks go on to the project view.
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLine>
#include <QPolygon>
#include <QWidget>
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
#include "desktop/components/project_tree/node_state.hpp"
#include "desktop/components/project_tree/project_tree_node.hpp"
#include "desktop/components/project_tree/tree_events.hpp"
#include "desktop/components/project_tree/tree_widths.hpp"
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

class DorvProjectTree : public QWidget {
  Q_OBJECT

 public:
  explicit DorvProjectTree(QFileSystemModel* model, QWidget* parent = nullptr);

  QString root_path() const;
  // Null when the root folder is no Container or nothing was parsed yet.
  const std::shared_ptr<controller::Container>& root() const { return root_; }
  const std::map<QString, NodeState>& states() const { return states_; }
  std::optional<controller::ContainerFields> preview() const { return preview_; }
  QGridLayout* grid() const { return grid_; }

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

  // Parses the project and draws it anew. A Container that cannot be read
  // is drawn as an unreadable node without its subtree; each file that cannot
  // be read is reported once as a message naming it (again only after a load
  // without that failure). Any other parse failure is reported once and keeps
  // the previous tree. Containers named in `collapsed` are drawn collapsed.
  void init_tree(const std::set<QString>& collapsed = {});
  // The Containers collapsed now.
  std::set<QString> collapsed_ids() const;
  void set_preview(std::optional<controller::ContainerFields> kind);
  // Collapses (false) or expands (true) a node; without `visible` toggles its
  // stored state. The state is stored whenever `set_state` holds, so a node
  // collapsed by its button stays collapsed when an ancestor is expanded.
  void toggle_visible(const QString& id, std::optional<bool> visible = std::nullopt, bool set_state = true);

  void create_tree();
  // core::ValueError "Node template not installed. Use #set_node_template."
  // without a template.
  void draw_tree(const std::shared_ptr<controller::Container>& node, int row = 0, int col = 0,
                 std::optional<TreeWidths> widths = std::nullopt);
  // Takes every item out of the grid; node widgets are disconnected and
  // deleted, so they never see another tree event.
  void clear();

  void on_click(QMouseEvent& event, const QString& id);
  void on_dbl_click(QMouseEvent& event, const QString& id);
  void on_node_event(const NodeEvent& event);
  void on_tree_changed(const NodeEvent& event);

  // The connector polylines a repaint draws, parent anchor to child anchor.
  std::vector<QPolygon> connectors() const;

 signals:
  void treeInitialized();
  void nodeEvent(const dorv::desktop::NodeEvent& event);
  void treeEvent(const dorv::desktop::TreeEvent& event);
  void message(const dorv::desktop::Message& message);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void add_states(const controller::Container& node, std::vector<std::size_t> index_path,
                  const std::set<QString>& collapsed);
  void report_unreadable();
  void add_connectors(const controller::Container& node, std::vector<QPolygon>& lines) const;
  ProjectTreeNode* widget_of(const std::string& id) const;
  // Whether every child of every expanded node below has its widget.
  bool drawn_below(const controller::Container& node) const;

  QFileSystemModel* model_;
  QGridLayout* grid_;
  std::shared_ptr<controller::Container> root_;
  NodeTemplate node_template_;
  std::map<QString, std::vector<NodeEventHandler>> handlers_;
  std::optional<controller::ContainerFields> preview_;
  std::map<QString, NodeState> states_;
  // The files reported unreadable at the last load, with their reasons.
  std::set<std::pair<std::string, std::string>> reported_;
};

}  // namespace dorv::desktop
