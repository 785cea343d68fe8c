#pragma once
// Adds a value to a list once, or removes its first occurrence.
#include <algorithm>
#include <vector>

namespace dorv::controller {

template <typename T, typename U>
void toggle_list_value(const U& value, std::vector<T>& list, bool add = true) {
  auto it = std::find(list.begin(), list.end(), value);
  if (add) {
    if (it == list.end()) list.push_back(value);
  } else if (it != list.end()) {
    list.erase(it);
  }
}

}  // namespace dorv::controller
