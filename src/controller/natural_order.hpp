#pragma once
// Names in the order a person reads them: runs of digits compare as numbers,
// so "day-2" comes before "day-10".
#include <string_view>

namespace dorv::controller {

// Strict weak order: digit runs by value (leading zeros only break ties,
// fewer first), other characters by the lower-case ASCII letter, then byte by
// byte so that distinct names never compare equal.
bool natural_less(std::string_view a, std::string_view b);

class Container;

// Puts the child Containers and the Assets of `node` and of everything below
// it in natural order of their names (lower-cased; a nameless child by its
// folder's name), ties by folder path.
void sort_naturally(Container& node);

}  // namespace dorv::controller
