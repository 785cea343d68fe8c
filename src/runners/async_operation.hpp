#pragma once
// The continuation structure of the concurrent evaluator: every step of an
// evaluation (a subtree, a Container's groups, one group, one script, one
// process) is an Operation that ends exactly once, done, failed or
// cancelled, and then calls its continuation. Everything runs on the event
// loop's thread.
#include <exception>
#include <functional>
#include <memory>

namespace dorv::runners {

struct Outcome {
  enum class Kind { done, failed, cancelled };
  Kind kind = Kind::done;
  std::exception_ptr error;

  static Outcome ok() { return {}; }
  static Outcome fail(std::exception_ptr error) { return {Kind::failed, std::move(error)}; }
  static Outcome cancel() { return {Kind::cancelled, nullptr}; }
  bool done() const { return kind == Kind::done; }
  bool failed() const { return kind == Kind::failed; }
  bool cancelled() const { return kind == Kind::cancelled; }
};

class Operation : public std::enable_shared_from_this<Operation> {
 public:
  using Continuation = std::function<void(const Outcome&)>;

  virtual ~Operation() = default;
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  // Asks the operation to end as it ends when cancelled; nothing once it has ended.
  void cancel() {
    if (!finished_) on_cancel();
  }
  bool finished() const { return finished_; }

 protected:
  explicit Operation(Continuation continuation) : continuation_(std::move(continuation)) {}

  // Ends the operation once; later calls are ignored. The continuation may
  // drop the last reference to this operation: callers hold their own.
  void finish(const Outcome& outcome) {
    if (finished_) return;
    finished_ = true;
    Continuation continuation = std::move(continuation_);
    continuation_ = nullptr;
    if (continuation) continuation(outcome);
  }
  virtual void on_cancel() = 0;

 private:
  bool finished_ = false;
  Continuation continuation_;
};

using OperationPtr = std::shared_ptr<Operation>;

}  // namespace dorv::runners
