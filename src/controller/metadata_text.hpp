#pragma once
// Metadata values as readable text, for previews and the metadata editor.
#include <optional>
#include <string>

#include "core/json.hpp"

namespace dorv::controller {

// Texts as JSON string literals, integral floats without fraction, lists on
// one line ("[a, b]"), objects one entry per line indented 2 spaces per
// level with unquoted keys. With `list_wrap`, the outermost list breaks its
// line after the item that takes the running length of its items above it.
std::string metadata_object_to_str(const core::Json& value, std::optional<int> list_wrap = std::nullopt, int depth = 0);

}  // namespace dorv::controller
