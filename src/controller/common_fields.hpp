#pragma once
// Intersections that prefill the bulk editors with what every selected
// resource shares.
#include <vector>

#include "core/json.hpp"

namespace dorv::controller {

// The items of the first list found (json_equal) in every other list, in the
// first list's order (its repeats kept). One list gives that list; none gives
// an empty list.
core::Json common_values(const std::vector<core::Json>& lists);

// The entries present, with equal values, in every map: objects intersected
// recursively and lists with common_values (kept when non-empty); keys whose
// values differ in type are skipped. With `keys_only`, a list of the shared keys.
core::Json common_fields(const std::vector<core::Json>& maps, bool keys_only = false);

}  // namespace dorv::controller
