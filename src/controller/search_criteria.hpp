#pragma once
// Search maps: property name (dotted to reach into objects) to a reference,
// either a bare value (compared with `equals`) or a criterion saying how to
// compare.
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "controller/enums.hpp"
#include "core/json.hpp"

namespace dorv::controller {

struct ResourceSearchCriteria;
struct SearchValue;

// Entries in the order they are checked.
using MatchMap = std::vector<std::pair<std::string, SearchValue>>;

struct ResourceSearchCriteria {
  // A JSON reference, or, for `contains` on an object, a nested match map
  // whose entries may be criteria themselves.
  std::variant<core::Json, MatchMap> value;
  MatchCriteria how;

  ResourceSearchCriteria(core::Json reference, MatchCriteria how_);
  ResourceSearchCriteria(MatchMap reference, MatchCriteria how_);
};

struct SearchValue {
  std::variant<core::Json, ResourceSearchCriteria> value;

  SearchValue(core::Json reference) : value(std::in_place_index<0>, std::move(reference)) {}  // NOLINT: reads naturally
  SearchValue(ResourceSearchCriteria criteria) : value(std::in_place_index<1>, std::move(criteria)) {}  // NOLINT
};

// Defined once SearchValue is complete: the variant needs every type it may hold.
inline ResourceSearchCriteria::ResourceSearchCriteria(core::Json reference, MatchCriteria how_)
    : value(std::in_place_index<0>, std::move(reference)), how(how_) {}
inline ResourceSearchCriteria::ResourceSearchCriteria(MatchMap reference, MatchCriteria how_)
    : value(std::in_place_index<1>, std::move(reference)), how(how_) {}

}  // namespace dorv::controller
