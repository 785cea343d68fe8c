/*
 * Intersects JSON lists and maps, keeping what all of the inputs share. `common_fields` finds the
 * shared keys first, then compares their values, calling itself for objects and `common_values`
 * for lists. In both functions the first input sets the candidates, and a single input is returned
 * whole unless only keys are wanted.
 */
#include "controller/common_fields.hpp"

#include <algorithm>

#include "controller/json_equal.hpp"

namespace dorv::controller {

using core::Json;

namespace {

// Whole numbers are one type whatever their sign; floats are another.
int type_class(const Json& value) {
  // The JSON library stores a parsed 5 as unsigned and -5 as signed; without this mapping the two
  // would count as different types.
  switch (value.type()) {
    case Json::value_t::number_unsigned: return static_cast<int>(Json::value_t::number_integer);
    default: return static_cast<int>(value.type());
  }
}

}  // namespace

Json common_values(const std::vector<Json>& lists) {
  if (lists.empty()) return Json::array();
  if (lists.size() == 1) return lists.front();
  Json out = Json::array();
  for (const auto& item : lists.front()) {
    // Only the later lists are searched, so `[1, 2, 2, 3]` against `[2, 3]` gives `[2, 2, 3]`.
    bool everywhere =
        std::all_of(lists.begin() + 1, lists.end(), [&](const Json& list) { return json_holds(list, item); });
    if (everywhere) out.push_back(item);
  }
  return out;
}

Json common_fields(const std::vector<Json>& maps, bool keys_only) {
  if (maps.empty()) return keys_only ? Json::array() : Json::object();
  if (maps.size() == 1) {
    if (!keys_only) return maps.front();
    Json keys = Json::array();
    for (const auto& [key, unused] : maps.front().items()) keys.push_back(key);
    return keys;
  }
  std::vector<std::string> shared;
  for (const auto& [key, unused] : maps.front().items()) {
    if (std::all_of(maps.begin() + 1, maps.end(), [&](const Json& map) { return map.contains(key); })) {
      shared.push_back(key);
    }
  }
  // Returned before values are looked at, so a key is listed even where its values differ.
  if (keys_only) return Json(shared);

  Json out = Json::object();
  for (const auto& key : shared) {
    std::vector<Json> values;
    for (const auto& map : maps) values.push_back(map.at(key));
    const int type = type_class(values.front());
    // Checking the type of every value first lets the branches below decide on the first value
    // alone.
    if (!std::all_of(values.begin(), values.end(), [&](const Json& v) { return type_class(v) == type; })) continue;
    if (values.front().is_object()) {
      // `{"a": 1, "b": 2}` and `{"a": 1, "b": 3}` leave `{"a": 1}`. An empty intersection drops
      // the key, even if the objects were all empty.
      Json common = common_fields(values);
      if (!common.empty()) out[key] = common;
    } else if (values.front().is_array()) {
      Json common = common_values(values);
      if (!common.empty()) out[key] = common;
    } else if (std::all_of(values.begin(), values.end(),
                           [&](const Json& v) { return json_equal(v, values.front()); })) {
      out[key] = values.front();
    }
  }
  return out;
}

}  // namespace dorv::controller
