#pragma once
// Counting semaphore of the concurrent evaluator: bounds the number of
// script processes running at once. Waiters are served first come, first
// served. Used on the event loop's thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace dorv::runners {

class Limiter {
 public:
  explicit Limiter(long long permits) : permits_(permits), available_(permits) {}

  long long permits() const { return permits_; }
  long long available() const { return available_; }
  std::size_t waiting() const { return waiters_.size(); }

  // Takes a permit now (returns 0 and calls nothing) or queues `granted`,
  // which a later release calls with the permit already taken; the returned
  // ticket withdraws the wait.
  std::uint64_t acquire(std::function<void()> granted) {
    if (available_ > 0 && waiters_.empty()) {
      --available_;
      return 0;
    }
    waiters_.emplace_back(++last_ticket_, std::move(granted));
    return last_ticket_;
  }

  void withdraw(std::uint64_t ticket) {
    std::erase_if(waiters_, [ticket](const auto& waiter) { return waiter.first == ticket; });
  }

  void release() {
    if (waiters_.empty()) {
      ++available_;
      return;
    }
    auto granted = std::move(waiters_.front().second);
    waiters_.pop_front();
    granted();
  }

 private:
  long long permits_;
  long long available_;
  std::uint64_t last_ticket_ = 0;
  std::deque<std::pair<std::uint64_t, std::function<void()>>> waiters_;
};

}  // namespace dorv::runners
