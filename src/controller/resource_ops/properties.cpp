/*
 * Copies a properties object recursively, trimming texts and thinning out `tags`; a value that is
 * no object comes back as it was, so callers have to check the type themselves.
 */
#include "controller/resource_ops/properties.hpp"

#include <algorithm>

#include "controller/text.hpp"

namespace dorv::controller {

using core::Json;

Json sanitize_properties(const Json& properties) {
  if (!properties.is_object()) return properties;
  Json out = Json::object();
  for (const auto& [key, value] : properties.items()) {
    if (value.is_string()) {
      out[key] = trim(value.get<std::string>());
    } else if (value.is_object()) {
      out[key] = sanitize_properties(value);
    } else if (value.is_array() && key == "tags") {
      // Items are compared untrimmed: ["a", "b", "a", " a"] becomes ["a", "b", " a"].
      Json unique = Json::array();
      for (const auto& item : value) {
        if (std::find(unique.begin(), unique.end(), item) == unique.end()) unique.push_back(item);
      }
      out[key] = unique;
    } else {
      out[key] = value;
    }
  }
  return out;
}

}  // namespace dorv::controller
