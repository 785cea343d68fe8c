#pragma once
// JSON text as the metadata editor shows it: ASCII only; on one line with
// ", " between items and ": " after keys, or indented by `indent` spaces per level.
#include <optional>
#include <string>

#include "core/json.hpp"

namespace dorv::controller {

std::string json_text(const core::Json& value, std::optional<int> indent = std::nullopt);

}  // namespace dorv::controller
