#include "controller/matching.hpp"

#include <algorithm>
#include <optional>

#include "controller/json_equal.hpp"
#include "controller/parser/standard_resource.hpp"
#include "core/errors.hpp"
#include "core/regex.hpp"

namespace dorv::controller {

using core::Json;

namespace {

// The value at a dotted key, or null when a part is missing.
const Json* look_up(const Json& resource, const std::string& key) {
  const Json* current = &resource;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = key.find('.', start);
    std::string part = key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!current->is_object()) return nullptr;
    auto it = current->find(part);
    if (it == current->end()) return nullptr;
    current = &*it;
    if (dot == std::string::npos) return current;
    start = dot + 1;
  }
}

bool item_matches_key(const Json& item, const std::string& key) {
  if (item.is_string()) return string_matches(item.get<std::string>(), key);
  return json_equal(item, Json(key));
}

bool keys_match(const Json& value, const Json& reference, bool exact) {
  if (!value.is_object()) return false;
  Json items = reference.is_array() ? reference : Json::array({reference});
  if (exact && value.size() != items.size()) return false;
  return std::all_of(items.begin(), items.end(), [&](const Json& item) {
    for (const auto& [key, unused] : value.items()) {
      if (item_matches_key(item, key)) return true;
    }
    return false;
  });
}

bool equals(const Json& value, const Json& reference) {
  if (reference.is_string()) return value.is_string() && string_matches(reference.get<std::string>(), value.get<std::string>());
  if (reference.is_array()) {
    return value.is_array() && value.size() == reference.size() &&
           std::all_of(reference.begin(), reference.end(), [&](const Json& item) { return json_holds(value, item); });
  }
  return json_equal(value, reference);
}

MatchMap as_match_map(const Json& object) {
  MatchMap map;
  for (const auto& [key, value] : object.items()) map.emplace_back(key, SearchValue(value));
  return map;
}

bool contains(const Json& value, const Json& reference) {
  if (reference.is_string()) {
    const std::string& text = reference.get_ref<const std::string&>();
    if (value.is_string()) return string_matches(text, value.get<std::string>());
    if (value.is_array()) {
      // Compiled at the first text item: a list without texts never reads the expression.
      std::optional<core::Regex> pattern;
      return std::any_of(value.begin(), value.end(), [&](const Json& item) {
        if (!item.is_string()) return false;
        if (!pattern) pattern.emplace(text);
        return pattern->search(item.get<std::string>());
      });
    }
    return false;
  }
  if (reference.is_array()) {
    return value.is_array() &&
           std::all_of(reference.begin(), reference.end(), [&](const Json& item) { return json_holds(value, item); });
  }
  if (reference.is_object()) return value.is_object() && resource_matches(value, as_match_map(reference));
  return false;
}

// A nested match map stands for a JSON object unless it holds criteria,
// which only `contains` can follow.
Json as_json(const MatchMap& map) {
  Json object = Json::object();
  for (const auto& [key, entry] : map) {
    if (!std::holds_alternative<Json>(entry.value)) {
      throw core::TypeError("Search criteria inside a reference are only followed by contains");
    }
    object[key] = std::get<Json>(entry.value);
  }
  return object;
}

bool compare(const Json& value, const ResourceSearchCriteria& criteria) {
  if (const auto* nested = std::get_if<MatchMap>(&criteria.value)) {
    if (criteria.how == MatchCriteria::contains) return value.is_object() && resource_matches(value, *nested);
    return compare(value, ResourceSearchCriteria(as_json(*nested), criteria.how));
  }
  const Json& reference = std::get<Json>(criteria.value);
  switch (criteria.how) {
    case MatchCriteria::equals:
      return equals(value, reference);
    case MatchCriteria::contains:
      return contains(value, reference);
    case MatchCriteria::keys_equals:
      return keys_match(value, reference, true);
    case MatchCriteria::keys_contains:
      return keys_match(value, reference, false);
  }
  throw core::ValueError("Invalid match type");
}

}  // namespace

bool string_matches(const std::string& reference, const std::string& value) {
  static const core::Regex plain_word("(*UCP)^[\\w-]+\\z");
  if (plain_word.search(reference)) return reference == value;
  return core::Regex(reference, {.anchored = true}).search(value);
}

bool resource_matches(const Json& resource, const MatchMap& match) {
  for (const auto& [key, entry] : match) {
    const Json* value = look_up(resource, key);
    // A missing part matches under no criterion.
    if (value == nullptr) return false;
    bool matched = std::holds_alternative<Json>(entry.value)
                       ? equals(*value, std::get<Json>(entry.value))
                       : compare(*value, std::get<ResourceSearchCriteria>(entry.value));
    if (!matched) return false;
  }
  return true;
}

std::vector<Json> filter_resources(const std::vector<Json>& resources, const MatchMap& search) {
  std::vector<Json> out;
  for (const auto& resource : resources) {
    if (resource_matches(resource, search)) out.push_back(resource);
  }
  return out;
}

bool resource_matches(const StandardResource& resource, const MatchMap& match) {
  return resource_matches(resource.asdict(), match);
}

std::vector<const StandardResource*> filter_resources(const std::vector<const StandardResource*>& resources,
                                                      const MatchMap& search) {
  std::vector<const StandardResource*> out;
  for (const auto* resource : resources) {
    if (resource_matches(*resource, search)) out.push_back(resource);
  }
  return out;
}

}  // namespace dorv::controller
