#pragma once
// Where the project tree puts its nodes: each subtree with n leaves spans 2n
// grid columns, its root centred over them in column col + n - 1; nodes sit
// on even rows and the odd rows between generations hold spacers.
#include <vector>

namespace dorv::controller {
class Container;
}

namespace dorv::desktop {

// A node's width list: its number of leaves, then its children's lists.
struct TreeWidths {
  int leaves = 1;
  std::vector<TreeWidths> children;

  bool operator==(const TreeWidths&) const = default;
};

// A leaf has one leaf; any other node the sum of its children's.
TreeWidths tree_widths(const controller::Container& node);

// The column of a node drawn from column `col`.
inline int node_column(int col, const TreeWidths& widths) { return col + widths.leaves - 1; }

// The first column of each child of a node drawn from column `col`: each
// child pushes the next one by twice its leaves.
std::vector<int> child_columns(int col, const TreeWidths& widths);

}  // namespace dorv::desktop
