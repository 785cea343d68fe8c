#pragma once
// Tells single clicks from double clicks on one widget, so the widget can
// react to both without the first click of a double click also counting as
// a single click.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class QMouseEvent;

namespace dorv::desktop {

// A click callback. Copies share one identity, which is what removal
// compares: keep the object you registered to remove it later. Extra
// arguments are captured by the function.
class ClickCallback {
 public:
  using Function = std::function<void(QMouseEvent& event, QWidget* target)>;

  // Implicit, so a lambda registers directly.
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, ClickCallback> && std::is_invocable_v<F&, QMouseEvent&, QWidget*>)
  ClickCallback(F&& function)  // NOLINT(google-explicit-constructor)
      : function_(std::make_shared<const Function>(std::forward<F>(function))) {}

  void operator()(QMouseEvent& event, QWidget* target) const { (*function_)(event, target); }
  bool operator==(const ClickCallback& other) const { return function_ == other.function_; }

 private:
  std::shared_ptr<const Function> function_;
};

class ClickHandler : public QObject {
  Q_OBJECT

 public:
  // Installs itself on `target` at once and lives as long as it (the
  // target is its parent). A null target throws std::invalid_argument.
  explicit ClickHandler(QWidget* target);

  // From now on the target's mouse press, release and double-click events
  // reach this handler alone. std::runtime_error "Target already set." when
  // a target is installed, std::invalid_argument for a null one.
  void set_target(QWidget* target);
  QWidget* target() const { return target_; }

  void on_click(const ClickCallback& callback) { click_.push_back(callback); }
  void on_left_click(const ClickCallback& callback) { left_click_.push_back(callback); }
  void on_right_click(const ClickCallback& callback) { right_click_.push_back(callback); }
  void on_dbl_click(const ClickCallback& callback) { dbl_click_.push_back(callback); }

  // Remove every registration of that very callback.
  void remove_on_click(const ClickCallback& callback) { std::erase(click_, callback); }
  void remove_on_left_click(const ClickCallback& callback) { std::erase(left_click_, callback); }
  void remove_on_right_click(const ClickCallback& callback) { std::erase(right_click_, callback); }
  void remove_on_dbl_click(const ClickCallback& callback) { std::erase(dbl_click_, callback); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs after the double-click interval with a copy of the release event.
  void decide_single_click(QMouseEvent& release);
  void run(const std::vector<ClickCallback>& callbacks, QMouseEvent& event);

  QPointer<QWidget> target_;
  bool double_clicked_ = false;
  std::vector<ClickCallback> click_;
  std::vector<ClickCallback> left_click_;
  std::vector<ClickCallback> right_click_;
  std::vector<ClickCallback> dbl_click_;
};

}  // namespace dorv::desktop
