#pragma once
#include <string>
#include <vector>

#include "core/json.hpp"

namespace dorv::runners {

// The values a script reports on its output: each non-empty line parsed as
// JSON, in line order. A line that is not JSON throws the reader's error.
std::vector<core::Json> parse_script_output(const std::string& output);

}  // namespace dorv::runners
