#pragma once
// Command-line options that take an optional integer.
#include <optional>
#include <string>

#include "core/json.hpp"

namespace dorv::cli {

// Reads a whole text as a base-10 integer (blanks around it, a sign and
// digit-separating underscores allowed); otherwise ValueError
// "invalid literal for int() with base 10: '{text}'".
long long parse_int(const std::string& text);

// `value`: absent when the option is not on the command line, an empty
// optional inside when it stands without a value. Absent gives false,
// without a value true, otherwise the value read as an integer.
core::Json parse_optional_int_arg(const std::optional<std::optional<std::string>>& value);

}  // namespace dorv::cli
