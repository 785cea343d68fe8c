/*
 * Decides whether a resource satisfies a match map. Each entry's dotted key is looked up in the
 * resource, and the value found goes to a plain equality test or to the comparison its criterion
 * names. Nested maps lead back into the same matching, so criteria can sit at several depths. A
 * Search owns the map and a cache of compiled expressions that is passed down through every step;
 * the free functions build a Search for one call.
 */
#include "controller/matching.hpp"

#include <algorithm>
#include <unordered_map>

#include "controller/json_equal.hpp"
#include "core/errors.hpp"
#include "core/regex.hpp"

namespace dorv::controller {

using core::Json;

// The compiled expressions of one search. An expression that fails to
// compile is not kept, so every use raises its error again.
class PatternCache {
 public:
  bool string_matches(const std::string& reference, const std::string& value) {
    auto it = anchored_.find(reference);
    if (it == anchored_.end()) {
      // Under UCP, \w covers letters and digits of every script. A plain word must equal the whole
      // value: "foo" does not match "foobar", whereas the expression "foo.*" does.
      static const core::Regex plain_word("(*UCP)^[\\w-]+\\z");
      Anchored compiled;
      if (!plain_word.search(reference)) {
        compiled.regex = std::make_unique<core::Regex>(reference, core::RegexOptions{.anchored = true});
      }
      // The entry is stored only after compiling succeeds, so a throw leaves the cache as it was.
      it = anchored_.emplace(reference, std::move(compiled)).first;
    }
    const Anchored& compiled = it->second;
    return compiled.regex ? compiled.regex->search(value) : reference == value;
  }

  // Whether the expression is found anywhere in the text.
  bool found(const std::string& expression, const std::string& text) {
    auto it = found_.find(expression);
    if (it == found_.end()) it = found_.emplace(expression, std::make_unique<core::Regex>(expression)).first;
    return it->second->search(text);
  }

 private:
  // No expression for a plain word, which is compared as text.
  struct Anchored {
    std::unique_ptr<core::Regex> regex;
  };
  // Two maps, because the same expression is compiled anchored for one use and unanchored for the
  // other.
  std::unordered_map<std::string, Anchored> anchored_;
  std::unordered_map<std::string, std::unique_ptr<core::Regex>> found_;
};

namespace {

bool match_all(const Json& resource, const MatchMap& match, PatternCache& patterns);

// The value must be a string; get_ref throws for other types.
const std::string& text_of(const Json& value) { return value.get_ref<const std::string&>(); }

// The value at a dotted key, or null when a part is missing.
const Json* look_up(const Json& resource, const std::string& key) {
  // For "a.b" this steps into "a", then takes "b" from it. Only maps can be entered, so a list on
  // the way gives null, and a key that itself contains a dot cannot be reached. The pointer refers
  // into the resource and lives no longer than it does.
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

bool item_matches_key(const Json& item, const std::string& key, PatternCache& patterns) {
  if (item.is_string()) return patterns.string_matches(text_of(item), key);
  // A key is always text, so an item that is a number, boolean or null matches no key: 1 does not
  // match "1".
  return json_equal(item, Json(key));
}

bool keys_match(const Json& value, const Json& reference, bool exact, PatternCache& patterns) {
  if (!value.is_object()) return false;
  // A single reference counts as a list of one. An empty list matches any map, or only an empty
  // map when exact is set.
  Json items = reference.is_array() ? reference : Json::array({reference});
  if (exact && value.size() != items.size()) return false;
  return std::all_of(items.begin(), items.end(), [&](const Json& item) {
    for (const auto& [key, unused] : value.items()) {
      if (item_matches_key(item, key, patterns)) return true;
    }
    return false;
  });
}

bool equals(const Json& value, const Json& reference, PatternCache& patterns) {
  if (reference.is_string()) return value.is_string() && patterns.string_matches(text_of(reference), text_of(value));
  // Order does not matter for lists here, unlike in json_equal: [1, 2] matches [2, 1]. Texts
  // inside the lists are compared literally, not as expressions.
  if (reference.is_array()) {
    return value.is_array() && value.size() == reference.size() &&
           std::all_of(reference.begin(), reference.end(), [&](const Json& item) { return json_holds(value, item); });
  }
  return json_equal(value, reference);
}

// Every value becomes a plain entry, so match_all tests it with equals, and dotted keys are
// followed as paths.
MatchMap as_match_map(const Json& object) {
  MatchMap map;
  for (const auto& [key, value] : object.items()) map.emplace_back(key, SearchValue(value));
  return map;
}

bool contains(const Json& value, const Json& reference, PatternCache& patterns) {
  if (reference.is_string()) {
    const std::string& text = text_of(reference);
    // A text value is matched from its start, while the items of a list are searched anywhere:
    // "b.*" fails on "abc" but succeeds on ["abc"].
    if (value.is_string()) return patterns.string_matches(text, text_of(value));
    if (value.is_array()) {
      // A list without texts never reads the expression.
      return std::any_of(value.begin(), value.end(),
                         [&](const Json& item) { return item.is_string() && patterns.found(text, text_of(item)); });
    }
    return false;
  }
  if (reference.is_array()) {
    return value.is_array() &&
           std::all_of(reference.begin(), reference.end(), [&](const Json& item) { return json_holds(value, item); });
  }
  // Keys the reference does not name are ignored, but each value it names must be equal, not
  // merely contained.
  if (reference.is_object()) return value.is_object() && match_all(value, as_match_map(reference), patterns);
  // Numbers, booleans and null are contained in nothing, not even in an equal value.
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

bool compare(const Json& value, const ResourceSearchCriteria& criteria, PatternCache& patterns) {
  if (const auto* nested = std::get_if<MatchMap>(&criteria.value)) {
    if (criteria.how == MatchCriteria::contains) return value.is_object() && match_all(value, *nested, patterns);
    // The rebuilt criterion holds plain JSON, so this call goes on to the switch and does not
    // recurse again.
    return compare(value, ResourceSearchCriteria(as_json(*nested), criteria.how), patterns);
  }
  const Json& reference = std::get<Json>(criteria.value);
  switch (criteria.how) {
    case MatchCriteria::equals: return equals(value, reference, patterns);
    case MatchCriteria::contains: return contains(value, reference, patterns);
    case MatchCriteria::keys_equals: return keys_match(value, reference, true, patterns);
    case MatchCriteria::keys_contains: return keys_match(value, reference, false, patterns);
  }
  throw core::ValueError("Invalid match type");
}

// Stops at the first entry that fails, so an invalid expression in a later entry raises its error
// only for resources that get that far.
bool match_all(const Json& resource, const MatchMap& match, PatternCache& patterns) {
  for (const auto& [key, entry] : match) {
    const Json* value = look_up(resource, key);
    // A missing part matches under no criterion.
    if (value == nullptr) return false;
    bool matched = std::holds_alternative<Json>(entry.value)
                       ? equals(*value, std::get<Json>(entry.value), patterns)
                       : compare(*value, std::get<ResourceSearchCriteria>(entry.value), patterns);
    if (!matched) return false;
  }
  return true;
}

}  // namespace

bool string_matches(const std::string& reference, const std::string& value) {
  PatternCache once;
  return once.string_matches(reference, value);
}

// The constructor, destructor and moves are defined here because unique_ptr needs the complete
// PatternCache, which the header only declares.
Search::Search(MatchMap match) : match_(std::move(match)), patterns_(std::make_unique<PatternCache>()) {}
Search::~Search() = default;
Search::Search(Search&&) noexcept = default;
Search& Search::operator=(Search&&) noexcept = default;

// Matching fills the cache even though the method is const, so threads sharing a Search need a
// lock. A Search that was moved from has no cache and must not be used for matching.
bool Search::matches(const Json& resource) const { return match_all(resource, match_, *patterns_); }

bool Search::matches(const StandardResource& resource) const { return matches(resource.asdict()); }

// Compiles afresh on each call; keep one Search when testing many resources.
bool resource_matches(const Json& resource, const MatchMap& match) { return Search(match).matches(resource); }

bool resource_matches(const StandardResource& resource, const MatchMap& match) {
  return Search(match).matches(resource);
}

std::vector<Json> filter_resources(const std::vector<Json>& resources, const Search& search) {
  std::vector<Json> out;
  for (const auto& resource : resources) {
    if (search.matches(resource)) out.push_back(resource);
  }
  return out;
}

std::vector<Json> filter_resources(const std::vector<Json>& resources, const MatchMap& search) {
  // The temporary Search lives until the call returns, so its expressions are compiled once for
  // the whole list.
  return filter_resources(resources, Search(search));
}

std::vector<const StandardResource*> filter_resources(const std::vector<const StandardResource*>& resources,
                                                      const Search& search) {
  std::vector<const StandardResource*> out;
  for (const auto* resource : resources) {
    // Pointers must not be null, and the result borrows the same objects without owning them.
    if (search.matches(*resource)) out.push_back(resource);
  }
  return out;
}

std::vector<const StandardResource*> filter_resources(const std::vector<const StandardResource*>& resources,
                                                      const MatchMap& search) {
  return filter_resources(resources, Search(search));
}

}  // namespace dorv::controller
