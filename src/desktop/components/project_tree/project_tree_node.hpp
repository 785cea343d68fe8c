#pragma once
// What the project tree requires of the widget it draws for each Container:
// built from the parsed Container and the project root, it takes the tree's
// events and reports its own.
#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "controller/parser/container.hpp"
#include "desktop/components/project_tree/tree_events.hpp"

namespace dorv::desktop {

class RunStatus;

class ProjectTreeNode : public QFrame {
  Q_OBJECT

 public:
  using QFrame::QFrame;
  virtual void on_event(const TreeEvent& event) = 0;
  // Shows whether the node is expanded (its children drawn), for the tree to
  // keep a node's own controls in step with its stored state.
  virtual void setExpandedLook(bool /*expanded*/) {}
  // Shows another Container instead, as if made for it, so the tree can move
  // a node that scrolled away to one that scrolls into view rather than make
  // a new one. False when the node cannot: the tree then makes a new one.
  virtual bool rebind(const std::shared_ptr<controller::Container>& /*container*/) { return false; }
  // The project's analysis status, for the node to show its Container's.
  virtual void setRunStatus(RunStatus* /*store*/) {}

  // While the node's own code is on the stack around a nested event loop
  // (its menu, a dialog's Submit, a handler of its event): deleting it then
  // would pull the widget and its menu out from under that code, so the tree
  // neither deletes nor rebinds a busy node and holds its re-reads back.
  bool busy() const { return busy_ > 0; }
  class Busy {
   public:
    explicit Busy(ProjectTreeNode& node) : node_(&node) { ++node.busy_; }
    // Guarded: a node can still go with its parent (the whole tree deleted).
    ~Busy() {
      if (node_ && --node_->busy_ == 0) emit node_->idle();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    QPointer<ProjectTreeNode> node_;
  };

 signals:
  void nodeEvent(const dorv::desktop::NodeEvent& event);
  // No longer busy.
  void idle();

 private:
  int busy_ = 0;
};

// Makes the node widget of one Container; the tree owns what it returns.
using NodeTemplate =
    std::function<ProjectTreeNode*(std::shared_ptr<controller::Container> container, const QString& root_path)>;

}  // namespace dorv::desktop
