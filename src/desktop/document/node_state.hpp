#pragma once
// What the document keeps per Container between drawings.
#include <QPointer>
#include <cstddef>
#include <vector>

namespace dorv::desktop {

// The view's node widget; the document only keeps a weak pointer to it.
class ProjectTreeNode;

struct NodeState {
  // Expanded: the node's children are drawn.
  bool visible = true;
  // Child positions from the root to this Container; the root's is empty.
  std::vector<std::size_t> index_path;
  // The widget a view draws for it; null until drawn and once it is taken
  // out. Set by the view (ProjectDocument::view_state).
  QPointer<ProjectTreeNode> widget;
};

}  // namespace dorv::desktop
