#pragma once
// Message helpers: what an expected error said, and waiting for something
// another process or thread does.
#include <chrono>
#include <exception>
#include <functional>
#include <string>

namespace dorv::test {

// The message of the `Error` that `action` throws; "(nothing thrown)" or
// "(other error: ...)" otherwise, so a comparison shows what went wrong.
template <class Error, class Action>
std::string message_of(Action&& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("(other error: ") + e.what() + ")";
  }
  return "(nothing thrown)";
}

// Polls `condition` every 10 ms for up to `limit`; whether it became true.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::milliseconds(60000));

}  // namespace dorv::test
