#pragma once
// The box drawn for a Container that could not be read: its folder's name
// and why, in words, with nothing below it, and its status badge (out of
// date: the file cannot be read). It offers no actions: the file has to be
// repaired first, and the tree re-reads it then.
#include <QLabel>
#include <memory>

#include "controller/parser/container.hpp"
#include "desktop/components/project_tree/project_tree_node.hpp"

namespace dorv::desktop {

class StatusBadge;

class UnreadableNode : public ProjectTreeNode {
  Q_OBJECT

 public:
  // `container` must carry its read_failure().
  explicit UnreadableNode(std::shared_ptr<controller::Container> container, QWidget* parent = nullptr);

  QLabel* nameLabel() const { return name_label_; }
  QLabel* reasonLabel() const { return reason_label_; }
  StatusBadge* statusBadge() const { return badge_; }
  void on_event(const TreeEvent& /*event*/) override {}
  void setRunStatus(RunStatus* store) override;

 private:
  std::shared_ptr<controller::Container> container_;
  QLabel* name_label_;
  QLabel* reason_label_;
  StatusBadge* badge_;
};

}  // namespace dorv::desktop
