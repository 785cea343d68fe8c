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
#include <map>
#include <optional>
#include <vector>

#include "desktop/components/project_tree/node_state.hpp"

namespace dorv::controller {
class Container;
}

namespace dorv::desktop {

struct LayoutMetrics {
  // One grid column; a leaf's slot is two.
  int column_width = 115;
  // From one generation's top to the next one's.
  int row_pitch = 210;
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
};

struct TreeLayout {
  // Parents before their children; only nodes whose ancestors are expanded.
  std::vector<LaidOutNode> nodes;
  std::map<QString, int> index;
  // Of the whole drawing at 100%, margins included.
  QSize size;

  // The node's index, absent when it is not drawn.
  std::optional<int> find(const QString& id) const;
  // The nodes whose box meets `area` (at 100%), in drawing order.
  std::vector<int> in(const QRect& area) const;
  // Parent's bottom centre to child's top centre, for each drawn child.
  QPolygon connector(int child) const;
};

TreeLayout layout_tree(const controller::Container& root, const std::map<QString, NodeState>& states,
                       const LayoutMetrics& metrics = {});

}  // namespace dorv::desktop
