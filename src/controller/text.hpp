#pragma once
// Small text helpers shared by the controller.
#include <string>
#include <string_view>

namespace dorv::controller {

// Without surrounding white space (space, tab, line breaks, form feed, vertical tab).
std::string trim(std::string_view text);

bool is_space(char c);

// ASCII letters in lower case; other bytes unchanged.
std::string ascii_lower(std::string_view text);

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);

}  // namespace dorv::controller
