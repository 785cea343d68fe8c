/*
 * Shows a project's Containers as a scrollable tree that can be zoomed out to an overview. The
 * ProjectDocument holds the state, and its signals lead to relayout(), which computes a box for
 * each node to be drawn, drops widgets without a box and calls realize(). At 100% realize() keeps
 * widgets in live_ for the area around the view and reuses released ones from spare_; below 100%
 * there are no widgets and paintEvent() paints the overview. Node widgets report to
 * on_node_event(), which runs handlers registered by name. Positions depend on scale_, scaleY()
 * and the scroll bars, so the bars are updated before widgets are placed.
 */
#include "desktop/components/project_tree/dorv_project_tree.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "controller/paths.hpp"
#include "core/errors.hpp"
#include "desktop/analysis/run_status.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/node_size.hpp"
#include "desktop/components/project_tree/node_texts.hpp"
#include "desktop/components/project_tree/overview_painter.hpp"
#include "desktop/components/project_tree/unreadable_node.hpp"
#include "desktop/lib/click_handler.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/desktop_settings.hpp"
#include "desktop/lib/message.hpp"
#include "desktop/lib/resource_loading.hpp"

namespace dorv::desktop {

namespace {

QString qid(const std::string& id) { return QString::fromStdString(id); }

// A collapsed node without children hides nothing, so it does not get the "hidden" class.
void set_hidden_look(ProjectTreeNode* widget, bool expanded, bool has_children) {
  if (widget == nullptr) return;
  toggle_widget_css_class(widget, QStringLiteral("hidden"), !expanded && has_children);
  widget->setExpandedLook(expanded);
}

// Node widgets are made this far around the visible area, so a short scroll
// finds them ready.
int realize_margin(const QSize& viewport) { return std::max({600, viewport.width(), viewport.height()}); }

}  // namespace

// Without a project the tree makes its own document and is its parent, so the two are deleted
// together; a document passed in keeps its owner.
DorvProjectTree::DorvProjectTree(QWidget* parent, ProjectDocument* project)
    : QAbstractScrollArea(parent), project_(project != nullptr ? project : new ProjectDocument(this)) {
  setFocusPolicy(Qt::StrongFocus);
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
  show();
  // Lets the document ask whether a drawn node is busy; after_busy() is the counterpart that tells
  // it to resume.
  project_->set_hold([this] { return busy(); });
  connect(project_, &ProjectDocument::loaded, this, &DorvProjectTree::treeInitialized);
  connect(project_, &ProjectDocument::message, this, &DorvProjectTree::message);
  connect(project_, &ProjectDocument::rootChanged, this, [this] { create_tree(); });
  connect(project_, &ProjectDocument::expandedChanged, this, [this](const QString& id, bool expanded) {
    // The look is set here because relayout() gives widgets that stay alive new geometry but does
    // not refresh their expanded look.
    if (auto found = live_.find(id); found != live_.end()) {
      const auto index = layout_.find(id);
      set_hidden_look(found->second, expanded, index && layout_.nodes[*index].has_children);
    }
    relayout();
  });
  connect(project_, &ProjectDocument::subtreeReloaded, this, [this](const QString& id) {
    // The reloaded Container's widget shows its old texts: it goes too.
    const NodeState* top = project_->state(id);
    // The ids are collected first, since drop_node() erases from live_ and would upset the loop
    // over it.
    std::vector<QString> gone;
    for (const auto& [live_id, widget] : live_) {
      const NodeState* state = project_->state(live_id);
      // A node lies at or below the reloaded one when its index path starts with that node's path:
      // for a top of [0, 2], both [0, 2] and [0, 2, 1] match, while [0, 3] does not.
      const bool below = top != nullptr && state != nullptr && state->index_path.size() >= top->index_path.size() &&
                         std::equal(top->index_path.begin(), top->index_path.end(), state->index_path.begin());
      if (state == nullptr || below) gone.push_back(live_id);
    }
    for (const QString& dropped : gone) drop_node(dropped);
    // The reread Containers may have other contents, so cached heights no longer hold.
    heights_.clear();
    relayout();
  });
  connect(project_, &ProjectDocument::previewChanged, this, [this] {
    TreeEvent event{QStringLiteral("preview_set"), core::Json::object()};
    const auto kind = project_->preview();
    // No preview is sent as a JSON null, so listeners can tell it from a named kind.
    event.data["kind"] = kind ? core::Json(std::string(controller::enum_name(*kind))) : core::Json(nullptr);
    // Only the nodes drawn now hear it; the others take it when drawn.
    emit treeEvent(event);
    // The event may have made asset labels that did not exist before, so the selection marks are
    // put on after it.
    for (const auto& [container, assets] : project_->selection().assets) {
      for (const QString& asset : assets) mark_asset(container, asset, true);
    }
    // The boxes took the preview's size: the layout follows them.
    heights_.clear();
    relayout();
  });
  connect(project_, &ProjectDocument::containerSelectionChanged, this, [this](const QString& id, bool selected) {
    if (auto found = live_.find(id); found != live_.end())
      toggle_widget_css_class(found->second, QStringLiteral("selected"), selected);
    // The overview paints the selection itself and has no widgets to restyle, so it needs a
    // repaint.
    viewport()->update();
  });
  connect(project_, &ProjectDocument::assetSelectionChanged, this, &DorvProjectTree::mark_asset);
  RunStatus* store = project_->run_status();
  connect(store, &RunStatus::filterChanged, this, [this] { relayout(); });
  // What the filter keeps changes with the status; the overview's colours too.
  auto status_changed = [this, store] {
    // With the filter on, a new status can add or remove boxes, which takes a full layout.
    // Otherwise just the overview's looks change: they are marked stale, and at 100%, where
    // paintEvent() draws nothing but lines, no repaint is asked for.
    if (store->only_out_of_date()) {
      relayout();
    } else {
      looks_stale_ = true;
      if (scale_ < 1.0) viewport()->update();
    }
  };
  connect(store, &RunStatus::reset, this, status_changed);
  connect(store, &RunStatus::changed, this, status_changed);

  // The built-in reactions use the same table as handlers added from outside, and come first in it
  // because they are registered here.
  add_node_event_handler(QStringLiteral("set_visibility"), [](const NodeEvent& event, DorvProjectTree& tree) {
    tree.toggle_visible(event.id, event.data.value("visible", true));
  });
  add_node_event_handler(QStringLiteral("tree_changed"),
                         [](const NodeEvent& event, DorvProjectTree& tree) { tree.on_tree_changed(event); });
  add_node_event_handler(QStringLiteral("error"), [](const NodeEvent& event, DorvProjectTree& tree) {
    Message message{QString::fromStdString(event.data.value("error", std::string())), MessageType::error, std::nullopt,
                    std::nullopt};
    // A "raw" value that is not a string throws here; on_node_event() catches that and reports it
    // as a message.
    if (event.data.contains("raw")) message.raw = QString::fromStdString(event.data["raw"].get<std::string>());
    emit tree.message(message);
  });
  add_node_event_handler(QStringLiteral("asset_clicked"),
                         [](const NodeEvent& event, DorvProjectTree& tree) { emit tree.nodeEvent(event); });
}

QString DorvProjectTree::root_path() const { return project_->root_path(); }

// Live and spare widgets were made by the former template, so create_tree() discards both kinds
// and starts again.
void DorvProjectTree::set_node_template(NodeTemplate node_template) {
  node_template_ = std::move(node_template);
  create_tree();
}

void DorvProjectTree::add_node_event_handler(const QString& name, const NodeEventHandler& handler) {
  handlers_[name].push_back(handler);
}

// Takes out the first equal handler, so one registered twice stays registered once. An unknown
// name and an unknown handler both end in the ValueError.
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

// Looks at live_ alone. Spares need no check here, because release_node() drops a busy widget
// instead of keeping it as a spare.
bool DorvProjectTree::busy() const {
  return std::any_of(live_.begin(), live_.end(), [](const auto& entry) { return entry.second->busy(); });
}

// Runs when one node goes idle, while others may still be busy; the hold set in the constructor
// answers for all live ones.
void DorvProjectTree::after_busy() { project_->resume(); }

// Deletion goes through deleteLater() because the caller may be running inside one of the widget's
// own signals. A busy widget is deleted after its next idle signal, and the single-shot connection
// makes that happen once.
void DorvProjectTree::dispose(ProjectTreeNode* widget) {
  if (widget->busy()) {
    connect(widget, &ProjectTreeNode::idle, widget, &QObject::deleteLater, Qt::SingleShotConnection);
  } else {
    widget->deleteLater();
  }
}

void DorvProjectTree::init_tree(const std::set<QString>& collapsed) { project_->load(root_path(), collapsed); }

void DorvProjectTree::reload_subtree(const QString& id) { project_->reread_subtree(id); }

void DorvProjectTree::set_preview(std::optional<controller::ContainerFields> kind) { project_->set_preview(kind); }

// An explicit value wins; without one, set_state flips the current state, so a collapsed node
// becomes expanded. With set_state false the document is left as it is, but an unknown id still
// throws.
void DorvProjectTree::toggle_visible(const QString& id, std::optional<bool> visible, bool set_state) {
  const NodeState* state = project_->state(id);
  if (state == nullptr) throw core::KeyError("No node state for " + id.toStdString());
  bool shown = visible.value_or(state->visible);
  if (!visible && set_state) shown = !shown;
  if (set_state) project_->set_expanded(id, shown);
}

// The widgets go before the layout is made, because relayout() would keep those whose ids are
// still drawn.
void DorvProjectTree::create_tree() {
  clear();
  heights_.clear();
  relayout();
}

void DorvProjectTree::clear() {
  std::vector<QString> ids;
  for (const auto& [id, widget] : live_) ids.push_back(id);
  for (const QString& id : ids) drop_node(id);
  // Spares are not in live_, so the loop above misses them. They are cut off from the tree before
  // being disposed of, so a late signal does not reach it.
  for (ProjectTreeNode* widget : spare_) {
    widget->hide();
    disconnect(widget, nullptr, this, nullptr);
    dispose(widget);
  }
  spare_.clear();
}

void DorvProjectTree::drop_node(const QString& id) {
  auto found = live_.find(id);
  if (found == live_.end()) return;
  ProjectTreeNode* widget = found->second;
  // Leaves live_ before anything else, so busy() and the marking methods no longer find a widget
  // that is on its way out.
  live_.erase(found);
  // The node may be inside its own signal (a button of it was clicked).
  widget->hide();
  disconnect(this, nullptr, widget, nullptr);
  // A busy node (its menu open when its parent collapsed) still finishes
  // what it runs, and the tree hears of that; deleted once it is idle.
  if (!widget->busy()) disconnect(widget, nullptr, this, nullptr);
  dispose(widget);
  // The document's pointer is cleared just when it still names this widget; one belonging to
  // another widget must stay.
  const NodeState* state = project_->state(id);
  if (state != nullptr && state->widget == widget) project_->view_state(id)->widget = nullptr;
}

// Rebuilds the layout from the document's current state. The order matters: heights feed the
// layout, the layout sets the scroll ranges, and realize() reads the scroll position to choose
// which nodes get widgets.
void DorvProjectTree::relayout() {
  if (root()) {
    LayoutFilter keep;
    RunStatus* store = project_->run_status();
    // Until the status is known every Container stays.
    if (store->only_out_of_date() && store->known()) {
      keep = [store](const controller::Container& container) {
        // Once the status is known, a Container that has no entry in it does not pass the filter.
        const ContainerRunStatus* status = store->get(qid(container.id()));
        return status != nullptr && wanted_when_out_of_date_only(*status);
      };
    }
    // Each box as tall as its preview needs: estimated from the font once,
    // or as its widget measured it once drawn.
    const auto preview = project_->preview();
    const bool inherited = DesktopSettings::load().show_inherited_metadata;
    const QFontMetrics text(font());
    // Within the box's frame and margins.
    const int width = metrics_.node_size.width() - 24;
    const NodeHeight height = [&](const controller::Container& container) {
      // The estimate is made when the id is new to the cache. A height that realize() measured
      // later is therefore kept until heights_ is cleared or the id erased.
      auto [found, added] = heights_.try_emplace(qid(container.id()), 0);
      if (added)
        found->second = node_box_height(preview_lines(container, preview, inherited, text, width), text,
                                        metrics_.node_size.height());
      return found->second;
    };
    layout_ = layout_tree(*root(), states(), metrics_, keep, height);
  } else {
    // Without a root the layout is empty, so the steps below remove the remaining widgets and
    // shrink the scroll ranges.
    layout_ = TreeLayout{};
  }
  // Widgets of nodes no longer drawn (collapsed above, gone from the tree).
  std::vector<QString> gone;
  for (const auto& [id, widget] : live_) {
    if (!layout_.find(id)) gone.push_back(id);
  }
  for (const QString& id : gone) drop_node(id);
  looks_stale_ = true;
  // New ranges can move the bars and so call scrollContentsBy(); the flag marks that as the tree's
  // own doing, so the centred node is not forgotten.
  adjusting_ = true;
  update_scroll_bars();
  adjusting_ = false;
  realize();
  viewport()->update();
}

// The range is the part of the content that does not fit. A layout 1500 wide at scale 0.5 takes
// 750 pixels, so a view of 400 scrolls from 0 to 350. Rounding up keeps the last partial pixel
// within reach.
void DorvProjectTree::update_scroll_bars() {
  const QSize content = QSize(static_cast<int>(std::ceil(layout_.size.width() * scale_)),
                              static_cast<int>(std::ceil(layout_.size.height() * scaleY())));
  const QSize view = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
  verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
  horizontalScrollBar()->setPageStep(view.width());
  verticalScrollBar()->setPageStep(view.height());
}

// The content position at the view's top left corner, in scaled pixels. Narrow content is centred
// by a negative x: 300 pixels in a view of 500 give -100, so the content starts at 100. Low
// content stays at the top.
QPoint DorvProjectTree::offset() const {
  const QSize view = viewport()->size();
  const int content_w = static_cast<int>(std::ceil(layout_.size.width() * scale_));
  const int content_h = static_cast<int>(std::ceil(layout_.size.height() * scaleY()));
  const int x = content_w < view.width() ? -(view.width() - content_w) / 2 : horizontalScrollBar()->value();
  const int y = content_h < view.height() ? 0 : verticalScrollBar()->value();
  return {x, y};
}

// Turns a layout box into viewport coordinates: x 101 at scale 0.5 with an offset of 20 becomes 50
// - 20 = 30. A side is at least one pixel, so a box does not vanish.
QRect DorvProjectTree::scaled(const QRect& box) const {
  const QPoint at = offset();
  return QRect(static_cast<int>(std::floor(box.x() * scale_)) - at.x(),
               static_cast<int>(std::floor(box.y() * scaleY())) - at.y(),
               std::max(1, static_cast<int>(std::round(box.width() * scale_))),
               std::max(1, static_cast<int>(std::round(box.height() * scaleY()))));
}

// The way back from the viewport to layout coordinates. A point beside centred content can give a
// negative x, so the result need not lie inside the layout.
QPoint DorvProjectTree::contentPoint(const QPoint& viewport_point) const {
  const QPoint at = offset() + viewport_point;
  return {static_cast<int>(std::floor(at.x() / scale_)), static_cast<int>(std::floor(at.y() / scaleY()))};
}

void DorvProjectTree::realize() {
  // Below 100% the overview takes over, and without a template no widget can be made; clear()
  // removes the spares as well.
  if (scale_ < 1.0 || !node_template_) {
    clear();
    return;
  }
  const int margin = realize_margin(viewport()->size());
  // The scale is 1 here, so the offset is already in layout coordinates. A view of 800 by 500 has
  // a margin of 800 on each side, which makes the area 2400 by 2100.
  const QRect area = QRect(offset(), viewport()->size()).adjusted(-margin, -margin, margin, margin);
  const std::vector<int> wanted = layout_.in(area);
  std::set<QString> keep;
  for (int index : wanted) keep.insert(layout_.nodes[static_cast<std::size_t>(index)].id);
  std::vector<QString> gone;
  for (const auto& [id, widget] : live_) {
    if (!keep.count(id)) gone.push_back(id);
  }
  // Nodes that left the area show those that come into it: moving a widget
  // to another Container costs far less than making one.
  for (const QString& id : gone) release_node(id);
  bool taller = false;
  for (int index : wanted) {
    const LaidOutNode& laid = layout_.nodes[static_cast<std::size_t>(index)];
    auto found = live_.find(laid.id);
    // Widgets that stay are placed again too, since their position in the viewport changes with
    // each scroll.
    ProjectTreeNode* widget = found != live_.end() ? found->second : make_node(laid);
    widget->setGeometry(scaled(laid.box));
    // A widget that needs more than its estimate gets it: its generation
    // moves apart rather than the text squeezing into itself. Room for the
    // wider border of a selected box too.
    const int width = laid.box.width();
    // Measured at the box's width, because wrapped text gets higher as it gets narrower; widgets
    // without such a dependency give their size hint.
    const int needed = (widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height()) + 4;
    if (needed > laid.box.height()) {
      heights_[laid.id] = needed;
      taller = true;
    }
  }
  // The new heights need another layout, and relayout() calls realize() again. The flag limits
  // this to one extra round, so widgets whose wishes keep changing cannot cause endless recursion.
  // The inner call has placed the widgets, and the indexes in wanted belong to the former layout,
  // hence the return.
  if (taller && !remeasuring_) {
    remeasuring_ = true;
    relayout();
    remeasuring_ = false;
    return;
  }
  // Hiding waits until the wanted nodes have had their pick, so a widget released and bound again
  // in the same pass does not flicker.
  for (ProjectTreeNode* spare : spare_) {
    if (!spare->isHidden()) spare->hide();
  }
  // A few spares wait for the next scroll; more would only hold memory.
  while (spare_.size() > max_spare_nodes) {
    ProjectTreeNode* widget = spare_.back();
    spare_.pop_back();
    dispose(widget);
  }
}

// Makes a widget available to another Container. Widgets for unreadable Containers are dropped, as
// make_node() creates those anew instead of rebinding.
void DorvProjectTree::release_node(const QString& id) {
  auto found = live_.find(id);
  if (found == live_.end()) return;
  ProjectTreeNode* widget = found->second;
  // A busy node shows no other Container until it is done.
  if (qobject_cast<UnreadableNode*>(widget) != nullptr || widget->busy()) {
    drop_node(id);
    return;
  }
  live_.erase(found);
  // The document must not go on pointing to a widget that may soon show another Container.
  const NodeState* state = project_->state(id);
  if (state != nullptr && state->widget == widget) project_->view_state(id)->widget = nullptr;
  // A spare hears no tree event: it takes the preview when bound again.
  disconnect(this, &DorvProjectTree::treeEvent, widget, nullptr);
  // The connections from the widget to the tree stay in place, which is why make_node() reconnects
  // just treeEvent for a spare.
  spare_.push_back(widget);
}

// A laid out node holds a plain pointer, while widgets need a shared one. It is found by address
// among the parent's children; a negative parent index means the root.
std::shared_ptr<controller::Container> DorvProjectTree::shared_container(const LaidOutNode& laid) const {
  if (laid.parent < 0) return root();
  const auto& parent = *layout_.nodes[static_cast<std::size_t>(laid.parent)].container;
  for (const auto& child : parent.children)
    if (child.get() == laid.container) return child;
  return {};
}

// Binds a widget to a node that has none, taking a spare before making a new one, and brings it up
// to the document's state: preview, run status, expanded look and selection.
ProjectTreeNode* DorvProjectTree::make_node(const LaidOutNode& laid) {
  const QString id = laid.id;
  auto container = shared_container(laid);
  ProjectTreeNode* widget = nullptr;
  if (container->read_failure()) {
    // Nothing to select or edit until the file is repaired.
    widget = new UnreadableNode(container, viewport());
  } else {
    while (widget == nullptr && !spare_.empty()) {
      ProjectTreeNode* spare = spare_.back();
      spare_.pop_back();
      // A spare that refuses the Container is discarded and the next one tried, until one accepts
      // or none are left.
      if (spare->rebind(container)) {
        widget = spare;
      } else {
        disconnect(spare, nullptr, this, nullptr);
        spare->hide();
        dispose(spare);
      }
    }
    if (widget == nullptr) {
      widget = node_template_(container, root_path());
      widget->setParent(viewport());
      // These connections and the click handler are made once and last through later rebindings.
      connect(widget, &ProjectTreeNode::nodeEvent, this, &DorvProjectTree::on_node_event);
      connect(widget, &ProjectTreeNode::idle, this, &DorvProjectTree::after_busy);
      auto* clicks = new ClickHandler(widget);
      // The Container the widget shows when clicked: widgets move between them.
      clicks->on_click([this, widget](QMouseEvent& event, QWidget*) { on_click(event, bound_id(widget)); });
      clicks->on_dbl_click([this, widget](QMouseEvent& event, QWidget*) { on_dbl_click(event, bound_id(widget)); });
    }
    connect(this, &DorvProjectTree::treeEvent, widget, &ProjectTreeNode::on_event);
    // What the model says now: the preview, then the marks on its labels.
    TreeEvent preview{QStringLiteral("preview_set"), core::Json::object()};
    const auto kind = project_->preview();
    preview.data["kind"] = kind ? core::Json(std::string(controller::enum_name(*kind))) : core::Json(nullptr);
    // Sent straight to this widget; emitting treeEvent would make the other nodes take the preview
    // again.
    widget->on_event(preview);
  }
  widget->setRunStatus(project_->run_status());
  // The click handlers read the id back through bound_id(), so this has to follow each rebinding
  // or clicks would report the former Container.
  widget->setProperty(bound_id_property, id);
  live_[id] = widget;
  if (NodeState* state = project_->view_state(id)) state->widget = widget;
  set_hidden_look(widget, laid.expanded, laid.has_children);
  // Set in both directions, because a spare may still carry the "selected" class from the
  // Container it showed before.
  toggle_widget_css_class(widget, QStringLiteral("selected"), project_->container_selected(id));
  // Comes after the entry in live_ and after the preview event: mark_asset() looks the widget up
  // by id and can mark just those labels that exist by then.
  mark_selection(id);
  if (widget->isHidden()) widget->show();
  return widget;
}

QString DorvProjectTree::bound_id(const QWidget* widget) { return widget->property(bound_id_property).toString(); }

void DorvProjectTree::mark_selection(const QString& id) {
  auto found = live_.find(id);
  if (found == live_.end()) return;
  if (project_->container_selected(id)) toggle_widget_css_class(found->second, QStringLiteral("selected"), true);
  for (const QString& asset : project_->selected_assets_of(id)) mark_asset(id, asset, true);
}

// Does nothing for a node that is not drawn or has no asset labels. The selection itself lives in
// the document, and make_node() applies it when the node gets a widget.
void DorvProjectTree::mark_asset(const QString& container_id, const QString& asset_id, bool selected) {
  auto found = live_.find(container_id);
  if (found == live_.end()) return;
  auto* node = qobject_cast<ContainerNode*>(found->second);
  if (node == nullptr) return;
  auto label = node->assetStates().find(asset_id);
  // Labels are made when the Assets page is first shown; marked then.
  if (label == node->assetStates().end() || label->second.widget == nullptr) return;
  toggle_widget_css_class(label->second.widget, QStringLiteral("selected"), selected);
}

// The event is cloned because Qt's own ends with the delivery, while a listener may hold on to the
// NodeEvent for longer.
void DorvProjectTree::on_click(QMouseEvent& event, const QString& id) {
  emit nodeEvent(
      NodeEvent{id, QStringLiteral("click"), core::Json::object(), std::shared_ptr<QMouseEvent>(event.clone())});
}

void DorvProjectTree::on_dbl_click(QMouseEvent& event, const QString& id) {
  emit nodeEvent(
      NodeEvent{id, QStringLiteral("dbl_click"), core::Json::object(), std::shared_ptr<QMouseEvent>(event.clone())});
}

// Runs the handlers in the order they were registered. An event without any is ignored, and a
// handler that fails does not keep the next ones from running.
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
      emit message(Message::error(error_text(error), error));
    }
  }
}

void DorvProjectTree::on_tree_changed(const NodeEvent& event) {
  const std::string action = event.data.value("event", std::string());
  // The node reloads itself, and its box may need another height: laid out
  // again once it has.
  if (action == "scripts_set" || action == "assets_added" || action == "asset_updated") {
    // Queued, so the layout runs after the current signal has been delivered. With the tree as
    // context object, the call is dropped if the tree is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, id = event.id] {
          heights_.erase(id);
          relayout();
        },
        Qt::QueuedConnection);
    return;
  }
  // Applies to the root alone, recognised by its id in "_id"; without a "new_id" the current id is
  // opened again. Other changes fall through to the document's reread below.
  if (action == "properties_updated" && root() && event.data.value("_id", std::string()) == root()->id()) {
    // A renamed root folder is a new project root: the document opens it,
    // and the window and the views follow its root.
    const std::string new_id = event.data.value("new_id", root()->id());
    project_->open(QString::fromStdString(controller::normalize_path(new_id)));
    return;
  }
  project_->reread_after(action, event.id);
}

// The lines from parents to children in viewport coordinates; the root has no parent and so adds
// none.
std::vector<QPolygon> DorvProjectTree::connectors() const {
  std::vector<QPolygon> lines;
  const QPoint at = offset();
  for (std::size_t i = 0; i < layout_.nodes.size(); ++i) {
    if (layout_.nodes[i].parent < 0) continue;
    QPolygon line = layout_.connector(static_cast<int>(i));
    for (QPoint& point : line) {
      point = QPoint(static_cast<int>(std::floor(point.x() * scale_)) - at.x(),
                     static_cast<int>(std::floor(point.y() * scaleY())) - at.y());
    }
    lines.push_back(line);
  }
  return lines;
}

// Zooms while the content under the anchor, by default the centre of the view, stays where it is.
// The lower limit drops to fitScale() when that is below min_scale, so a huge tree can still be
// shown whole.
void DorvProjectTree::setScale(double scale, std::optional<QPoint> anchor) {
  scale = std::clamp(scale, std::min(fitScale(), min_scale), 1.0);
  if (scale == scale_) return;
  const QPoint at = anchor.value_or(viewport()->rect().center());
  // Worked out before scale_ changes, since offset() and scaleY() depend on it. With an offset of
  // 100, an anchor at 50 and scale 0.5, the content point is 300; at scale 1 the bar then goes to
  // 300 - 50 = 250.
  const QPointF content(static_cast<double>(offset().x() + at.x()) / scale_,
                        static_cast<double>(offset().y() + at.y()) / scaleY());
  scale_ = scale;
  centred_.reset();
  adjusting_ = true;
  // The ranges come first, because setValue() would otherwise be cut off at the limits of the old
  // scale.
  update_scroll_bars();
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(content.x() * scale_)) - at.x());
  verticalScrollBar()->setValue(static_cast<int>(std::lround(content.y() * scaleY())) - at.y());
  adjusting_ = false;
  realize();
  viewport()->update();
  emit scaleChanged(scale_);
}

double DorvProjectTree::scaleY() const {
  if (scale_ >= 1.0 || layout_.size.isEmpty()) return scale_;
  // A tree far wider than high keeps its generations apart: zoomed out, the
  // height fills the view as long as it takes no more than 100%.
  const double height_fit = static_cast<double>(viewport()->height()) / layout_.size.height();
  // A layout 400 high in a view of 300 gives 0.75, so at scale 0.1 the tree is drawn at a tenth of
  // its width but three quarters of its height. The result does not fall below scale_.
  return std::clamp(height_fit, scale_, 1.0);
}

// The tighter direction decides: a layout of 2000 by 500 in a view of 1000 by 400 gives 0.5 and
// 0.8, so 0.5 is used. A small tree is not enlarged beyond 1.
double DorvProjectTree::fitScale() const {
  if (layout_.size.isEmpty()) return 1.0;
  const QSize view = viewport()->size();
  return std::min({1.0, static_cast<double>(view.width()) / layout_.size.width(),
                   static_cast<double>(view.height()) / layout_.size.height()});
}

// Takes a point in layout coordinates. At 100% these equal scroll positions, so no scale enters
// the sums below.
void DorvProjectTree::zoomTo(const QPoint& content) {
  const QPointF centre = QPointF(viewport()->rect().center());
  // The anchor stays put: the content point moves under the centre after.
  scale_ = 1.0;
  centred_.reset();
  adjusting_ = true;
  update_scroll_bars();
  horizontalScrollBar()->setValue(content.x() - static_cast<int>(centre.x()));
  verticalScrollBar()->setValue(content.y() - static_cast<int>(centre.y()));
  adjusting_ = false;
  realize();
  viewport()->update();
  emit scaleChanged(scale_);
}

// Returns false and keeps the former centred node when the id is not in the layout. Near the edge
// of the content the bars stop at their limits, so the node may end up off the middle.
bool DorvProjectTree::centerOn(const QString& id) {
  const auto index = layout_.find(id);
  if (!index) return false;
  // Remembered so that resizing or showing the tree centres the node again; zooming, or scrolling
  // by the user, forgets it.
  centred_ = id;
  adjusting_ = true;
  const QRect box = layout_.nodes[static_cast<std::size_t>(*index)].box;
  const QPoint centre(static_cast<int>(box.center().x() * scale_), static_cast<int>(box.center().y() * scaleY()));
  update_scroll_bars();
  horizontalScrollBar()->setValue(centre.x() - viewport()->width() / 2);
  verticalScrollBar()->setValue(centre.y() - viewport()->height() / 2);
  adjusting_ = false;
  realize();
  viewport()->update();
  return true;
}

// A partly visible box counts as in view. Below 100% this works as well, as it relies on the
// layout and not on widgets.
bool DorvProjectTree::inView(const QString& id) const {
  const auto index = layout_.find(id);
  if (!index) return false;
  const QRect box = layout_.nodes[static_cast<std::size_t>(*index)].box;
  const QRectF scaled(box.x() * scale_, box.y() * scaleY(), box.width() * scale_, box.height() * scaleY());
  return scaled.intersects(QRectF(offset(), viewport()->size()));
}

QSize DorvProjectTree::sizeHint() const {
  // The whole tree at 100%, for a tree shown on its own.
  const int frame = 2 * frameWidth();
  return QSize(layout_.size.width() + frame, layout_.size.height() + frame).expandedTo(QSize(200, 150));
}

void DorvProjectTree::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  adjusting_ = true;
  update_scroll_bars();
  adjusting_ = false;
  // When the centred node is no longer laid out, centerOn() fails and the visible area is simply
  // filled again.
  if (centred_ && centerOn(*centred_)) return;
  realize();
}

void DorvProjectTree::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  // Centring done before the tree was shown used the size the viewport had then, so it is repeated
  // here.
  if (centred_) centerOn(*centred_);
}

// The widgets are not shifted by the distance scrolled; realize() places them again from the new
// offset. A scroll outside the tree's own adjustments counts as the user's and ends the centring.
void DorvProjectTree::scrollContentsBy(int /*dx*/, int /*dy*/) {
  if (!adjusting_) centred_.reset();
  realize();
  viewport()->update();
}

void DorvProjectTree::wheelEvent(QWheelEvent* event) {
  const QPoint angle = event->angleDelta();
  const int delta = angle.y() != 0 ? angle.y() : angle.x();
  if (event->modifiers() & Qt::ControlModifier) {
    // One wheel notch is a delta of 120 and zooms by 1.25; two give 1.5625, and one backwards
    // gives 0.8. The pointer is the anchor, so the place under it stays.
    setScale(scale_ * std::pow(1.25, delta / 120.0), event->position().toPoint());
    event->accept();
    return;
  }
  if (event->modifiers() & Qt::ShiftModifier) {
    QScrollBar* bar = horizontalScrollBar();
    // With three lines per notch and a single step of 20, a notch moves 120 * 3 * 20 / 120 = 60
    // pixels. Dividing last keeps the small deltas of fine wheels from being rounded to nothing.
    bar->setValue(bar->value() - delta * QApplication::wheelScrollLines() * bar->singleStep() / 120);
    event->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(event);
}

void DorvProjectTree::mousePressEvent(QMouseEvent* event) {
  // In the overview a drag pans; a click zooms in on that place (on release).
  if (scale_ < 1.0 && event->button() == Qt::LeftButton) {
    pressed_at_ = event->position().toPoint();
    dragged_to_.reset();
    event->accept();
    return;
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void DorvProjectTree::mouseMoveEvent(QMouseEvent* event) {
  // pressed_at_ is set by a left press in the overview, so other moves go to the base class.
  if (!pressed_at_ || !(event->buttons() & Qt::LeftButton)) {
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  const QPoint at = event->position().toPoint();
  if (!dragged_to_) {
    // Until the pointer has gone Qt's drag distance the press may still turn out to be a click.
    // The drag then starts from the place pressed, so the content catches up with the distance
    // already covered.
    if ((at - *pressed_at_).manhattanLength() < QApplication::startDragDistance()) return;
    dragged_to_ = *pressed_at_;
    viewport()->setCursor(Qt::ClosedHandCursor);
  }
  // The content follows the pointer.
  const QPoint moved = at - *dragged_to_;
  dragged_to_ = at;
  // The bars go against the pointer: moving it 10 pixels to the right lowers the value by 10,
  // which shifts the content right.
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
  verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
  event->accept();
}

void DorvProjectTree::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_at_ || event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  // Read before the reset below, which clears what tells a drag from a click.
  const bool dragged = dragged_to_.has_value();
  pressed_at_.reset();
  dragged_to_.reset();
  viewport()->unsetCursor();
  event->accept();
  // The wheel may have zoomed to 100% while the button was down, and then there is nothing left to
  // zoom into.
  if (dragged || scale_ >= 1.0) return;
  // Converted before zoomTo() changes the scale, which contentPoint() depends on.
  const QPoint point = contentPoint(event->position().toPoint());
  zoomTo(point);
  // At 100% the place clicked may hold only lines: the Container drawn
  // nearest it comes to the middle.
  if (const auto index = layout_.nearest(point)) centerOn(layout_.nodes[static_cast<std::size_t>(*index)].id);
}

// Finds where an arrow key leads in the current layout, so collapsed or filtered nodes are not
// reached. No result means there is no node that way.
std::optional<QString> DorvProjectTree::neighbour(const QString& from, int key) const {
  const auto index = layout_.find(from);
  if (!index) return std::nullopt;
  const LaidOutNode& node = layout_.nodes[static_cast<std::size_t>(*index)];
  switch (key) {
    case Qt::Key_Up:
      if (node.parent < 0) return std::nullopt;
      return layout_.nodes[static_cast<std::size_t>(node.parent)].id;
    // Goes to the first child, which is the next entry in the list if its parent is this node.
    case Qt::Key_Down:
      // Children follow their parent directly in the layout.
      if (static_cast<std::size_t>(*index) + 1 < layout_.nodes.size() &&
          layout_.nodes[static_cast<std::size_t>(*index) + 1].parent == *index)
        return layout_.nodes[static_cast<std::size_t>(*index) + 1].id;
      return std::nullopt;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // The nearest node of the same generation on that side.
      std::optional<QString> best;
      int best_distance = 0;
      for (const auto& other : layout_.nodes) {
        // Compares rows, not parents, so the search crosses into neighbouring branches. From
        // column 4, with others at 1, 3 and 6, Left finds 3 and Right finds 6.
        if (other.row != node.row) continue;
        const int distance = key == Qt::Key_Left ? node.col - other.col : other.col - node.col;
        if (distance <= 0 || (best && distance >= best_distance)) continue;
        best = other.id;
        best_distance = distance;
      }
      return best;
    }
    default: return std::nullopt;
  }
}

void DorvProjectTree::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Home && root()) {
    centerOn(qid(root()->id()));
    event->accept();
    return;
  }
  if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  // Accepted even when there is nowhere to go, so an arrow at the edge of the tree does not scroll
  // the view instead.
  event->accept();
  if (!root()) return;
  const auto& selected = project_->selection().containers;
  // With several Containers selected, the last one in the selection is the starting point.
  const QString from = selected.isEmpty() ? qid(root()->id()) : selected.back();
  // With nothing selected the first arrow selects the root.
  const std::optional<QString> to = selected.isEmpty() ? std::optional<QString>(from) : neighbour(from, key);
  if (!to) return;
  // An arrow key replaces the whole selection, including selected assets.
  project_->clear_container_selection();
  project_->clear_asset_selection();
  project_->select_container(*to);
  centerOn(*to);
}

void DorvProjectTree::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect exposed = event->rect();
  // The exposed part in content coordinates at 100%, a little wider so lines
  // that only cross it are drawn.
  const QPoint top_left = contentPoint(exposed.topLeft());
  // bottomRight() is the last pixel inside the rectangle, so one more is added to cover its far
  // edge.
  const QPoint bottom_right = contentPoint(exposed.bottomRight() + QPoint(1, 1));
  const QRect area = QRect(top_left, bottom_right).adjusted(-1, -1, 1, 1);
  const QPoint at = offset();
  auto to_view = [&](const QPoint& point) {
    return QPoint(static_cast<int>(std::floor(point.x() * scale_)) - at.x(),
                  static_cast<int>(std::floor(point.y() * scaleY())) - at.y());
  };

  if (scale_ < 1.0) {
    // The looks are rebuilt when the overview is painted and something changed since, so panning
    // reuses them.
    if (looks_stale_) {
      looks_ = overview_looks(layout_, project_->run_status());
      looks_stale_ = false;
    }
    OverviewScene scene{layout_, metrics_, looks_, project_->selection().containers, scale_, scaleY(), at, area};
    paint_overview(painter, scene);
    return;
  }
  painter.setPen(QPen(Qt::black));
  // At 100% the nodes are child widgets of the viewport, so just the lines between them are
  // painted here.
  for (std::size_t i = 0; i < layout_.nodes.size();) {
    const LaidOutNode& node = layout_.nodes[i];
    if (node.parent >= 0) {
      const QRect parent = layout_.nodes[static_cast<std::size_t>(node.parent)].box;
      // The connector runs between the two boxes, so their common rectangle tells whether it can
      // touch the exposed area even when both boxes are outside it.
      if (parent.united(node.box).intersects(area)) {
        QPolygon line = layout_.connector(static_cast<int>(i));
        for (QPoint& point : line) point = to_view(point);
        painter.drawPolyline(line);
      }
    }
    // The lines below a node lie within its subtree's span.
    const bool beside = node.span_right < area.left() || node.span_left > area.right();
    // A subtree stands in one run in the list, so one wholly beside the area is skipped at once:
    // at index 5 with a subtree size of 4, the loop goes on at 9. The node's own line to its
    // parent is handled before this, since it can reach into the area from outside.
    i += beside ? static_cast<std::size_t>(node.subtree_size) : 1;
  }
}

}  // namespace dorv::desktop
