/*
 * Compares JSON values by walking both sides together: booleans turn into numbers, maps and lists
 * recurse, and other values go to the library's own comparison.
 */
#include "controller/json_equal.hpp"

#include <algorithm>

namespace dorv::controller {

using core::Json;

bool json_equal(const Json& a, const Json& b) {
  // Booleans take part in number comparisons as 0 and 1.
  if (a.is_boolean() && b.is_number()) return json_equal(Json(a.get<bool>() ? 1 : 0), b);
  if (a.is_number() && b.is_boolean()) return json_equal(a, Json(b.get<bool>() ? 1 : 0));
  if (a.is_object() && b.is_object()) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      // Sizes are equal by now and keys are unique, so finding each key of a in b covers both
      // sides.
      auto it = b.find(key);
      if (it == b.end() || !json_equal(value, *it)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), json_equal);
  }
  // A map or list never equals a value of another kind.
  if (a.is_structured() || b.is_structured()) return false;
  // Whole numbers and floats compare by value.
  return a == b;
}

bool json_holds(const Json& list, const Json& item) {
  return std::any_of(list.begin(), list.end(), [&](const Json& x) { return json_equal(x, item); });
}

}  // namespace dorv::controller
