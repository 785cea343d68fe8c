#pragma once
// What the project tree keeps per Container between drawings.
#include <QPointer>
#include <cstddef>
#include <vector>

#include "desktop/components/project_tree/project_tree_node.hpp"

namespace dorv::desktop {

struct NodeState {
  // Expanded: the node's children are drawn.
  bool visible = true;
  // Child positions from the root to this Container; the root's is empty.
  std::vector<std::size_t> index_path;
  // The widget drawn for it; null until drawn and once it is taken out.
  QPointer<ProjectTreeNode> widget;
};

}  // namespace dorv::desktop
