#pragma once
// Priorities that cannot be ordered (a text beside a number) stop an
// evaluation when it reaches their Container, with an error that says
// nothing of where they are. Checked for the whole tree before anything runs,
// the error names the `_scripts.json` that holds them.
#include "store/local.hpp"

namespace dorv::analysis {

// core::TypeError "{comparison error}: the priorities in {file} cannot be
// compared" for the first Container, in pre-order, whose distinct
// priorities cannot be sorted.
void check_priorities(const store::LocalContainer& root);

}  // namespace dorv::analysis
