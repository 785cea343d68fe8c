#pragma once
// Names in the order a person reads them: runs of digits compare as numbers,
// so "day-2" comes before "day-10".
#include <string_view>

namespace dorv::controller {

// Strict weak order: digit runs by value (leading zeros only break ties,
// fewer first), other characters by the lower-case ASCII letter, then byte by
// byte so that distinct names never compare equal.
bool natural_less(std::string_view a, std::string_view b);

}  // namespace dorv::controller
