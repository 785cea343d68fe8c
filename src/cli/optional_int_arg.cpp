/*
 * Reads whole numbers from option texts by the rules of Python's int(), and turns an option whose
 * value may be left out into JSON.
 */
#include "cli/optional_int_arg.hpp"

#include <cctype>
#include <charconv>

#include "core/errors.hpp"

namespace dorv::cli {

long long parse_int(const std::string& text) {
  const auto fail = [&]() -> long long {
    throw core::ValueError("invalid literal for int() with base 10: '" + text + "'");
  };
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  std::string digits;
  bool negative = false;
  std::size_t i = begin;
  // One sign at most: in "+-5" the second one fails as a non-digit.
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  for (; i < end; ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits += c;
    } else if (c == '_' && !digits.empty() && i + 1 < end && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      // An underscore counts only between digits: "1_000" gives 1000, while "_1", "1_" and "1__0"
      // fail.
      continue;
    } else {
      return fail();
    }
  }
  if (digits.empty()) return fail();
  // Only the minus is put back, since from_chars accepts no plus sign.
  if (negative) digits.insert(digits.begin(), '-');
  long long value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A number too large for long long fails with the same message as malformed text.
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return fail();
  return value;
}

core::Json parse_optional_int_arg(const std::optional<std::optional<std::string>>& value) {
  // An option not given yields false, one given without a value true, and one given "5" the number
  // 5.
  if (!value) return false;
  if (!*value) return true;
  return parse_int(**value);
}

}  // namespace dorv::cli
