/*
 * Turns a Container tree into boxes with coordinates in several passes, then answers position
 * queries on the result. Under a filter, a first pass marks what to keep; the next sums leaves
 * from the bottom up; another places parents before their children and notes the tallest box of
 * each generation, from which the tops are set last. The queries rely on that order: a drawn
 * subtree is the run of `subtree_size` entries starting at its own node. Nodes point at the
 * Containers they were made from, so those pointers must not be used once the tree is gone or
 * re-read.
 */
#include "desktop/components/project_tree/tree_layout.hpp"

#include <algorithm>
#include <set>

#include "controller/parser/container.hpp"
#include "desktop/components/project_tree/tree_widths.hpp"

namespace dorv::desktop {

namespace {

// Working state of one layout_tree call; it refers to that call's arguments and result and must
// not outlive them.
struct Builder {
  const std::map<QString, NodeState>& states;
  const LayoutMetrics& metrics;
  const LayoutFilter& keep;
  const NodeHeight& height;
  TreeLayout& layout;
  // The tallest box of each generation.
  std::vector<int> generation_heights;
  // Under a filter: the Containers it keeps, with their ancestors.
  std::set<const controller::Container*> kept;

  // An id without a state counts as expanded.
  bool expanded(const QString& id) const {
    auto found = states.find(id);
    return found == states.end() || found->second.visible;
  }

  bool drawn(const controller::Container& node) const { return !keep || kept.count(&node) > 0; }

  // Whether the filter keeps the node or one below it; fills `kept`.
  bool mark(const controller::Container& node) {
    bool any = keep(node);
    // The recursive call stands first in the `||` so that each child is visited. The other way
    // round, the first kept child would end the marking, and its later siblings would be missing
    // from `kept`.
    for (const auto& child : node.children) any = mark(*child) || any;
    if (any) kept.insert(&node);
    return any;
  }

  static int count(const controller::Container& node) {
    int total = 1;
    for (const auto& child : node.children) total += count(*child);
    return total;
  }

  // Leaves as drawn: a collapsed node counts as a leaf, and so does one
  // whose children the filter leaves out.
  TreeWidths widths(const controller::Container& node) const {
    TreeWidths result;
    if (node.children.empty() || !expanded(QString::fromStdString(node.id()))) return result;
    int leaves = 0;
    for (const auto& child : node.children) {
      // Left-out children get no entry, so `children` is indexed by drawn position, which place
      // follows with `drawn_index`.
      if (!drawn(*child)) continue;
      result.children.push_back(widths(*child));
      leaves += result.children.back().leaves;
    }
    // Drawn children with 2 and 1 leaves give 3. With no drawn child the sum is 0, so the default
    // stands instead.
    if (!result.children.empty()) result.leaves = leaves;
    return result;
  }

  // `col` is the first column of the whole subtree; the box's own column comes from node_column.
  void place(const controller::Container& node, const TreeWidths& node_widths, int row, int col, int parent) {
    LaidOutNode laid;
    laid.container = &node;
    laid.id = QString::fromStdString(node.id());
    laid.row = row;
    laid.col = node_column(col, node_widths);
    laid.parent = parent;
    laid.expanded = expanded(laid.id);
    laid.has_children = !node.children.empty();
    laid.drawn_children = static_cast<int>(node_widths.children.size());
    laid.span_left = metrics.margin + col * metrics.column_width;
    // At column 0 with 3 leaves and the default metrics, the span runs from 20 to 20 + 2 * 3 * 115
    // = 710.
    laid.span_right = laid.span_left + 2 * node_widths.leaves * metrics.column_width;
    for (const auto& child : node.children) {
      // A child that is not drawn counts with its whole subtree. What is hidden further down,
      // below a drawn child, is not added here.
      if (!laid.expanded || !drawn(*child)) laid.hidden += count(*child);
    }
    // The box is centred in its two columns; its generation's top is known
    // once every box above is measured.
    const int centre = metrics.margin + (laid.col + 1) * metrics.column_width;
    const int box_height = height ? height(node) : metrics.node_size.height();
    // With the default metrics, column 0 has its centre at 20 + 115 = 135, so a box 210 wide
    // starts at 30.
    laid.box = QRect(centre - metrics.node_size.width() / 2, 0, metrics.node_size.width(), box_height);
    const auto generation = static_cast<std::size_t>(row / 2);
    if (generation_heights.size() <= generation) generation_heights.resize(generation + 1, 0);
    generation_heights[generation] = std::max(generation_heights[generation], box_height);
    // An index, not a reference: placing the children appends to `nodes`, which can move its
    // storage.
    const int self = static_cast<int>(layout.nodes.size());
    layout.index.emplace(laid.id, self);
    layout.nodes.push_back(std::move(laid));
    if (node_widths.children.empty()) return;
    const auto columns = child_columns(col, node_widths);
    std::size_t drawn_index = 0;
    for (const auto& child : node.children) {
      if (!drawn(*child)) continue;
      place(*child, node_widths.children[drawn_index], row + 2, columns[drawn_index], self);
      ++drawn_index;
    }
    // All nodes appended since `self` are in this subtree: with `self` 3 and 7 nodes by now, the
    // size is 4. A node without drawn children has returned above and keeps 1.
    layout.nodes[static_cast<std::size_t>(self)].subtree_size = static_cast<int>(layout.nodes.size()) - self;
  }
};

}  // namespace

std::optional<int> TreeLayout::find(const QString& id) const {
  auto found = index.find(id);
  if (found == index.end()) return std::nullopt;
  return found->second;
}

// Distance is 0 inside a box's range. With default boxes at 20 and 230, y = 200 is 31 below the
// first one's last pixel row (169) and 30 above the second, so the second generation wins. On a
// full tie the earlier node stays.
std::optional<int> TreeLayout::nearest(const QPoint& point) const {
  const auto distance = [](int at, int low, int high) { return at < low ? low - at : (at > high ? at - high : 0); };
  std::optional<int> best;
  int best_down = 0;
  int best_across = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const LaidOutNode& node = nodes[i];
    const int down = distance(point.y(), node.box.top(), node.box.bottom());
    // Across by the subtree: the overview draws a folded subtree over its span.
    const int across =
        distance(point.x(), std::min(node.span_left, node.box.left()), std::max(node.span_right, node.box.right()));
    if (!best || down < best_down || (down == best_down && across < best_across)) {
      best = static_cast<int>(i);
      best_down = down;
      best_across = across;
    }
  }
  return best;
}

std::vector<int> TreeLayout::in(const QRect& area) const {
  std::vector<int> found;
  for (std::size_t i = 0; i < nodes.size();) {
    const LaidOutNode& node = nodes[i];
    if (node.span_right < area.left() || node.span_left > area.right()) {
      i += static_cast<std::size_t>(node.subtree_size);
      continue;
    }
    // A node beside the area only vertically is not skipped with its subtree, as boxes further
    // down may still meet the area.
    if (node.box.intersects(area)) found.push_back(static_cast<int>(i));
    ++i;
  }
  return found;
}

QPolygon TreeLayout::connector(int child) const {
  const LaidOutNode& node = nodes[static_cast<std::size_t>(child)];
  if (node.parent < 0) return {};
  const QRect parent = nodes[static_cast<std::size_t>(node.parent)].box;
  const QPoint from(parent.x() + parent.width() / 2, parent.y() + parent.height());
  const QPoint to(node.box.x() + node.box.width() / 2, node.box.y());
  // The line turns halfway: from a parent's bottom at 170 to a child's top at 230, it runs across
  // at 200.
  const int mid = (to.y() + from.y()) / 2;
  return QPolygon({from, QPoint(from.x(), mid), QPoint(to.x(), mid), to});
}

TreeLayout layout_tree(const controller::Container& root, const std::map<QString, NodeState>& states,
                       const LayoutMetrics& metrics, const LayoutFilter& keep, const NodeHeight& height) {
  TreeLayout layout;
  Builder builder{states, metrics, keep, height, layout, {}, {}};
  if (keep) {
    // Marking must be done before widths and place, which both ask `kept` what is drawn.
    builder.mark(root);
    // The root stays, to hold the tree even when nothing is kept.
    builder.kept.insert(&root);
  }
  const TreeWidths widths = builder.widths(root);
  builder.place(root, widths, 0, 0, -1);
  // Each generation starts the same gap below the bottom of the tallest box above.
  const int gap = metrics.row_pitch - metrics.node_size.height();
  std::vector<int> tops;
  int top = metrics.margin;
  for (const int tallest : builder.generation_heights) {
    tops.push_back(top);
    // With the default gap of 60, tallest boxes of 150 and 300 give tops of 20 and 230, and `top`
    // ends at 590.
    top += tallest + gap;
  }
  for (auto& node : layout.nodes) node.box.moveTop(tops[static_cast<std::size_t>(node.row / 2)]);
  // The last gap has no generation below it and is taken off: 590 - 60 + 20 = 550.
  layout.size = QSize(2 * metrics.margin + 2 * widths.leaves * metrics.column_width, top - gap + metrics.margin);
  return layout;
}

}  // namespace dorv::desktop
