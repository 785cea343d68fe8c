#pragma once
// Cleaning resource properties before they are written.
#include "core/json.hpp"

namespace dorv::controller {

// A copy with texts trimmed, objects cleaned the same way, and every list
// under a `tags` key (at any depth) without duplicates (first occurrence
// kept). Texts inside lists stay as they are.
core::Json sanitize_properties(const core::Json& properties);

}  // namespace dorv::controller
