/*
 * Repeats a condition check, sleeping briefly between tries, until it holds or a steady-clock
 * deadline passes.
 */
#include "support/messages.hpp"

#include <thread>

namespace dorv::test {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Tested before the deadline, so even a zero limit checks once.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace dorv::test
