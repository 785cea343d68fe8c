#pragma once
// Equality of JSON values as Python sees them: maps are equal whatever their
// key order, lists compare item by item in order, 1 equals 1.0, and true and
// false equal 1 and 0 (as in the store's query filter). Only core::Json, so
// it can move below the controller unchanged.
#include "core/json.hpp"

namespace dorv::controller {

bool json_equal(const core::Json& a, const core::Json& b);

// Whether `list` (a JSON list) holds an item json_equal to `item`.
bool json_holds(const core::Json& list, const core::Json& item);

}  // namespace dorv::controller
