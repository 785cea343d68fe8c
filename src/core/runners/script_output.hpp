#pragma once
#include <string>
#include <vector>

#include "core/json.hpp"

namespace dorv::core::runners {

// The values a script reports on its output: each non-empty line parsed as
// JSON, in line order. A line that is not JSON throws the reader's error.
std::vector<Json> parse_script_output(const std::string& output);

}  // namespace dorv::core::runners
