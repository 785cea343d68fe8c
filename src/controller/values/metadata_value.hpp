#pragma once
// Reading the value controls of the metadata editor. The desktop passes what
// the control shows; the widget-reading wrapper lives with the widgets.
#include <string>
#include <string_view>
#include <vector>

#include "controller/enums.hpp"
#include "core/json.hpp"

namespace dorv::controller {

struct MetadataControlState {
  std::string text;      // line edit or plain-text box
  bool checked = false;  // check box
};

// string: trimmed text, null when empty; number: the trimmed text as an
// integer when it reads as one (beyond 64 bits, a float), else as a float,
// null when empty (core::ValueError when it is no decimal number); boolean: the
// check state; object: the text parsed as JSON, null when empty.
core::Json get_metadata_value_by_kind(const MetadataControlState& control, MetadataType kind);
// The kind by its value; an unknown kind raises core::ValueError "Invalid metadata type.".
core::Json get_metadata_value_by_kind(const MetadataControlState& control, std::string_view kind);

// Comma-separated tags, trimmed, without duplicates (first occurrence kept).
std::vector<std::string> parse_tags(const std::string& text);

}  // namespace dorv::controller
