#pragma once
// Where every drawn Container of the project tree goes, as numbers, from the
// parsed tree and the collapsed states alone: no widget is needed to know it.
// Each leaf takes one slot of two grid columns; each parent is centred over
// its children (tree_widths.hpp); generations sit on even grid rows, the odd
// rows between them hold the connector lines.
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "desktop/document/node_state.hpp"

namespace dorv::controller {
class Container;
}

namespace dorv::desktop {

struct LayoutMetrics {
  // One grid column; a leaf's slot is two.
  int column_width = 115;
  // From one generation's top to the next one's when every box is as tall
  // as `node_size`; taller boxes push the generations below down.
  int row_pitch = 210;
  // A box's width, and its height unless a NodeHeight says otherwise.
  QSize node_size{210, 150};
  // Around the whole tree.
  int margin = 20;
};

struct LaidOutNode {
  const controller::Container* container = nullptr;
  QString id;
  // Grid row (twice the depth) and column.
  int row = 0;
  int col = 0;
  // Index of the parent in TreeLayout::nodes; -1 for the root.
  int parent = -1;
  // Its box at 100%.
  QRect box;
  bool expanded = true;
  bool has_children = false;
  // Drawn children (a filter may leave some out).
  int drawn_children = 0;
  // Containers in its subtree not drawn: below it while collapsed, or left
  // out by a filter.
  int hidden = 0;
  // Its subtree as drawn: from left to right at 100% (every box and line
  // below it lies in between) and the nodes, itself included, which follow
  // it in TreeLayout::nodes.
  int span_left = 0;
  int span_right = 0;
  int subtree_size = 1;
};

struct TreeLayout {
  // Parents before their children; only nodes whose ancestors are expanded.
  std::vector<LaidOutNode> nodes;
  std::map<QString, int> index;
  // Of the whole drawing at 100%, margins included.
  QSize size;

  // The node's index, absent when it is not drawn.
  std::optional<int> find(const QString& id) const;
  // The nodes whose box meets `area` (at 100%), in drawing order; subtrees
  // beside the area are skipped whole.
  std::vector<int> in(const QRect& area) const;
  // The node nearest a point (at 100%): the nearest generation first, then
  // the node whose subtree lies nearest across; absent when nothing is drawn.
  std::optional<int> nearest(const QPoint& point) const;
  // Parent's bottom centre to child's top centre, for each drawn child.
  QPolygon connector(int child) const;
};

// Which Containers a filter keeps; those it does not keep are drawn anyway
// while a Container below them is kept. Empty: all.
using LayoutFilter = std::function<bool(const controller::Container& container)>;

// A Container's box height at 100% (what its preview needs). Empty: the
// height of LayoutMetrics::node_size for every box.
using NodeHeight = std::function<int(const controller::Container& container)>;

// Boxes are as tall as `height` says, each generation below the tallest box
// of the one above by the same gap.
TreeLayout layout_tree(const controller::Container& root, const std::map<QString, NodeState>& states,
                       const LayoutMetrics& metrics = {}, const LayoutFilter& keep = {}, const NodeHeight& height = {});

}  // namespace dorv::desktop
