/*
 * Measures the full tree, ignoring collapsed states and filters, and turns leaf counts into
 * starting columns for the children.
 */
#include "desktop/components/project_tree/tree_widths.hpp"

#include "controller/parser/container.hpp"

namespace dorv::desktop {

TreeWidths tree_widths(const controller::Container& node) {
  TreeWidths widths;
  if (node.children.empty()) return widths;
  widths.leaves = 0;
  for (const auto& child : node.children) {
    widths.children.push_back(tree_widths(*child));
    widths.leaves += widths.children.back().leaves;
  }
  return widths;
}

// From column 0, children with 1, 2 and 1 leaves start at 0, 2 and 6.
std::vector<int> child_columns(int col, const TreeWidths& widths) {
  std::vector<int> columns;
  int push = 0;
  for (const auto& child : widths.children) {
    columns.push_back(col + push);
    push += 2 * child.leaves;
  }
  return columns;
}

}  // namespace dorv::desktop
