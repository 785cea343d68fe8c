#include "desktop/components/project_tree/dorv_project_tree.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <QSpacerItem>
#include <set>
#include <utility>

#include "controller/parser/dorv_parser.hpp"
#include "controller/paths.hpp"
#include "core/errors.hpp"
#include "desktop/components/project_tree/unreadable_node.hpp"
#include "desktop/lib/click_handler.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/resource_loading.hpp"

namespace dorv::desktop {

namespace {

QString qid(const std::string& id) { return QString::fromStdString(id); }

void set_hidden_look(ProjectTreeNode* widget, bool expanded, bool has_children) {
  if (widget == nullptr) return;
  toggle_widget_css_class(widget, QStringLiteral("hidden"), !expanded && has_children);
  widget->set_expanded_look(expanded);
}

}  // namespace

DorvProjectTree::DorvProjectTree(QFileSystemModel* model, QWidget* parent)
    : QWidget(parent), model_(model), grid_(new QGridLayout(this)) {
  show();
  connect(model_, &QFileSystemModel::rootPathChanged, this, [this] { init_tree(); });
  add_node_event_handler(QStringLiteral("set_visibility"), [](const NodeEvent& event, DorvProjectTree& tree) {
    tree.toggle_visible(event.id, event.data.value("visible", true));
  });
  add_node_event_handler(QStringLiteral("tree_changed"),
                         [](const NodeEvent& event, DorvProjectTree& tree) { tree.on_tree_changed(event); });
  add_node_event_handler(QStringLiteral("error"), [](const NodeEvent& event, DorvProjectTree& tree) {
    Message message{QString::fromStdString(event.data.value("error", std::string())), MessageType::error, std::nullopt};
    if (event.data.contains("raw")) message.raw = QString::fromStdString(event.data["raw"].get<std::string>());
    emit tree.message(message);
  });
  add_node_event_handler(QStringLiteral("asset_clicked"),
                         [](const NodeEvent& event, DorvProjectTree& tree) { emit tree.nodeEvent(event); });
}

QString DorvProjectTree::root_path() const { return model_->rootPath(); }

void DorvProjectTree::set_node_template(NodeTemplate node_template) {
  node_template_ = std::move(node_template);
  create_tree();
}

void DorvProjectTree::add_node_event_handler(const QString& name, const NodeEventHandler& handler) {
  handlers_[name].push_back(handler);
}

void DorvProjectTree::remove_node_event_handler(const QString& name, const NodeEventHandler& handler) {
  auto list = handlers_.find(name);
  if (list != handlers_.end()) {
    auto found = std::find(list->second.begin(), list->second.end(), handler);
    if (found != list->second.end()) {
      list->second.erase(found);
      return;
    }
  }
  throw core::ValueError("No such handler for the node event " + name.toStdString() + ".");
}

void DorvProjectTree::init_tree(const std::set<QString>& collapsed) {
  std::shared_ptr<controller::Container> parsed;
  const QString path = root_path();
  try {
    if (!path.isEmpty()) parsed = controller::DorvParser::parse_as_project(path.toStdString());
  } catch (const std::exception& error) {
    // The tree on screen stays as it was: better an old picture than none.
    emit message(Message::error(QString::fromUtf8(error.what()), error));
    return;
  }
  root_ = std::move(parsed);
  states_.clear();
  if (root_) add_states(*root_, {}, collapsed);
  report_unreadable();
  create_tree();
  emit treeInitialized();
}

namespace {

void collect_failures(const controller::Container& node, std::vector<controller::ReadFailure>& out) {
  if (node.read_failure()) out.push_back(*node.read_failure());
  out.insert(out.end(), node.unreadable_assets.begin(), node.unreadable_assets.end());
  for (const auto& child : node.children) collect_failures(*child, out);
}

}  // namespace

void DorvProjectTree::report_unreadable() {
  std::vector<controller::ReadFailure> failures;
  if (root_) collect_failures(*root_, failures);
  // Each once, while it lasts: re-reading an unchanged project (the refresh
  // button, a change elsewhere on disk) repeats nothing the tree still shows.
  std::set<std::pair<std::string, std::string>> now;
  for (const auto& failure : failures) {
    const auto key = std::pair(failure.file, failure.reason);
    now.insert(key);
    if (reported_.count(key)) continue;
    const QString file = path_from_root(QString::fromStdString(failure.file), root_path());
    emit message(Message{QStringLiteral("Could not read %1: %2.").arg(file, QString::fromStdString(failure.reason)),
                         MessageType::error, QString::fromStdString(failure.raw)});
  }
  reported_ = std::move(now);
}

void DorvProjectTree::add_states(const controller::Container& node, std::vector<std::size_t> index_path,
                                 const std::set<QString>& collapsed) {
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    auto child_path = index_path;
    child_path.push_back(i);
    add_states(*node.children[i], std::move(child_path), collapsed);
  }
  const QString id = qid(node.id());
  states_[id] = NodeState{!collapsed.count(id), std::move(index_path), nullptr};
}

std::set<QString> DorvProjectTree::collapsed_ids() const {
  std::set<QString> ids;
  for (const auto& [id, state] : states_) {
    if (!state.visible) ids.insert(id);
  }
  return ids;
}

void DorvProjectTree::set_preview(std::optional<controller::ContainerFields> kind) {
  preview_ = kind;
  TreeEvent event{QStringLiteral("preview_set"), core::Json::object()};
  event.data["kind"] = kind ? core::Json(std::string(controller::enum_name(*kind))) : core::Json(nullptr);
  emit treeEvent(event);
}

void DorvProjectTree::toggle_visible(const QString& id, std::optional<bool> visible, bool set_state) {
  auto found = states_.find(id);
  if (found == states_.end()) throw core::KeyError("No node state for " + id.toStdString());
  NodeState& state = found->second;
  bool shown = visible.value_or(state.visible);
  if (!visible && set_state) shown = !shown;
  if (set_state) state.visible = shown;

  auto& node = root_->descendant_from_path(state.index_path);
  // A node collapsed when the tree was drawn has no child widgets yet.
  if (shown && !drawn_below(node)) {
    create_tree();
    update();
    return;
  }
  set_hidden_look(state.widget, shown, !node.children.empty());
  for (const auto& child : node.children) {
    const QString child_id = qid(child->id());
    if (shown) {
      toggle_visible(child_id, std::nullopt, false);
    } else {
      toggle_visible(child_id, false, false);
    }
    if (auto* widget = widget_of(child->id())) widget->setVisible(shown);
  }
  update();
}

bool DorvProjectTree::drawn_below(const controller::Container& node) const {
  for (const auto& child : node.children) {
    if (widget_of(child->id()) == nullptr) return false;
    auto state = states_.find(qid(child->id()));
    if (state != states_.end() && state->second.visible && !drawn_below(*child)) return false;
  }
  return true;
}

ProjectTreeNode* DorvProjectTree::widget_of(const std::string& id) const {
  auto state = states_.find(qid(id));
  return state == states_.end() ? nullptr : state->second.widget.data();
}

void DorvProjectTree::create_tree() {
  clear();
  // Without a template there is nothing to draw with; drawing waits for one.
  if (root_ && node_template_) draw_tree(root_);
  set_preview(preview_);
  update();
}

void DorvProjectTree::clear() {
  // Every item, not every cell: spacers of cousins can share a cell.
  while (QLayoutItem* item = grid_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      disconnect(this, nullptr, widget, nullptr);
      disconnect(widget, nullptr, this, nullptr);
      widget->deleteLater();
    }
    delete item;
  }
  for (auto& [id, state] : states_) state.widget = nullptr;
}

void DorvProjectTree::draw_tree(const std::shared_ptr<controller::Container>& node, int row, int col,
                                std::optional<TreeWidths> widths) {
  if (!node_template_) throw core::ValueError("Node template not installed. Use #set_node_template.");
  if (!node) return;
  if (!widths) widths = tree_widths(*node);

  const QString id = qid(node->id());
  ProjectTreeNode* widget = nullptr;
  if (node->read_failure()) {
    // Nothing to select or edit until the file is repaired.
    widget = new UnreadableNode(node);
  } else {
    widget = node_template_(node, root_path());
    connect(this, &DorvProjectTree::treeEvent, widget, &ProjectTreeNode::on_event);
    connect(widget, &ProjectTreeNode::nodeEvent, this, &DorvProjectTree::on_node_event);
    auto* clicks = new ClickHandler(widget);
    clicks->on_click([this, id](QMouseEvent& event, QWidget*) { on_click(event, id); });
    clicks->on_dbl_click([this, id](QMouseEvent& event, QWidget*) { on_dbl_click(event, id); });
  }

  NodeState& state = states_[id];
  state.widget = widget;
  grid_->addWidget(widget, row, node_column(col, *widths));
  // Shown now rather than when the layout gets round to it, so connectors
  // and expanding see it at once.
  widget->show();
  if (!state.visible) {
    set_hidden_look(widget, false, !node->children.empty());
    return;
  }
  const auto columns = child_columns(col, *widths);
  for (std::size_t i = 0; i < node->children.size(); ++i) {
    draw_tree(node->children[i], row + 2, columns[i], widths->children[i]);
    grid_->addItem(new QSpacerItem(1, 10, QSizePolicy::Minimum, QSizePolicy::Preferred), row + 1,
                   static_cast<int>(i) + 1);
  }
}

void DorvProjectTree::on_click(QMouseEvent& event, const QString& id) {
  emit nodeEvent(
      NodeEvent{id, QStringLiteral("click"), core::Json::object(), std::shared_ptr<QMouseEvent>(event.clone())});
}

void DorvProjectTree::on_dbl_click(QMouseEvent& event, const QString& id) {
  emit nodeEvent(
      NodeEvent{id, QStringLiteral("dbl_click"), core::Json::object(), std::shared_ptr<QMouseEvent>(event.clone())});
}

void DorvProjectTree::on_node_event(const NodeEvent& event) {
  auto list = handlers_.find(event.name);
  if (list == handlers_.end()) return;
  // A copy: a handler may register or remove handlers.
  const auto handlers = list->second;
  for (const auto& handler : handlers) {
    try {
      handler(event, *this);
    } catch (const std::exception& error) {
      // A failing handler is reported, never let out into Qt's event loop.
      emit message(Message::error(QString::fromUtf8(error.what()), error));
    }
  }
}

void DorvProjectTree::on_tree_changed(const NodeEvent& event) {
  const std::string action = event.data.value("event", std::string());
  // The node has reloaded itself already.
  if (action == "scripts_set" || action == "assets_added" || action == "asset_updated") return;
  if (action == "properties_updated" && root_ && event.data.value("_id", std::string()) == root_->id()) {
    // A renamed root folder is a new project root: the model's signal
    // re-initialises the tree.
    const std::string new_id = event.data.value("new_id", root_->id());
    model_->setRootPath(QString::fromStdString(controller::normalize_path(new_id)));
    return;
  }
  init_tree();
}

std::vector<QPolygon> DorvProjectTree::connectors() const {
  std::vector<QPolygon> lines;
  if (root_) add_connectors(*root_, lines);
  return lines;
}

void DorvProjectTree::add_connectors(const controller::Container& node, std::vector<QPolygon>& lines) const {
  const ProjectTreeNode* parent = widget_of(node.id());
  if (parent == nullptr) return;
  const QRect frame = parent->geometry();
  const QPoint from(frame.x() + frame.width() / 2, frame.y() + frame.height());
  for (const auto& child : node.children) {
    const ProjectTreeNode* widget = widget_of(child->id());
    if (widget == nullptr || widget->isHidden()) continue;
    const QRect child_frame = widget->geometry();
    const QPoint to(child_frame.x() + child_frame.width() / 2, child_frame.y());
    const int mid = (to.y() + from.y()) / 2;
    lines.push_back(QPolygon({from, QPoint(from.x(), mid), QPoint(to.x(), mid), to}));
    add_connectors(*child, lines);
  }
}

void DorvProjectTree::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setPen(QPen(Qt::black));
  for (const auto& line : connectors()) painter.drawPolyline(line);
}

}  // namespace dorv::desktop
