/*
 * Turns the state of a metadata control into the JSON value to store, and comma-separated text
 * into a list of tags. The string overload resolves the kind's name and hands over to the enum
 * overload, which picks the control's text or its checked flag. Blank text becomes null for the
 * text-based kinds, while bad numbers and unknown kinds end in a ValueError.
 */
#include "controller/values/metadata_value.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "controller/text.hpp"
#include "core/errors.hpp"
#include "core/regex.hpp"

namespace dorv::controller {

using core::Json;

namespace {

// Decimal numbers only: infinities and NaN have no JSON form. Text that reads
// as an integer stays one, so a script's range(count) still works after a save.
Json read_number(const std::string& text) {
  static const core::Regex integer("^[+-]?[0-9]+\\z");
  static const core::Regex decimal("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?\\z");
  if (integer.search(text)) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno == 0 && *end == '\0') return static_cast<std::int64_t>(value);
    // Beyond the signed range, a non-negative integer gets a second try as unsigned:
    // 9223372036854775808 overflows strtoll but fits here. Negatives are kept out because strtoull
    // would wrap them around instead of failing.
    if (text[0] != '-') {
      errno = 0;
      const unsigned long long big = std::strtoull(text.c_str() + (text[0] == '+'), &end, 10);
      if (errno == 0 && *end == '\0') return static_cast<std::uint64_t>(big);
    }
  }
  // Integers too large for 64 bits also match this pattern, so they end up as doubles and may lose
  // digits.
  if (decimal.search(text)) {
    errno = 0;
    double value = std::strtod(text.c_str(), nullptr);
    // A well-formed number can still overflow: 1e999 reads as infinity and falls through to the
    // error.
    if (std::isfinite(value)) return value;
  }
  throw core::ValueError("could not convert string to float: '" + text + "'");
}

}  // namespace

Json get_metadata_value_by_kind(const MetadataControlState& control, MetadataType kind) {
  switch (kind) {
    case MetadataType::string: {
      std::string text = trim(control.text);
      return text.empty() ? Json(nullptr) : Json(text);
    }
    case MetadataType::number: {
      std::string text = trim(control.text);
      return text.empty() ? Json(nullptr) : read_number(text);
    }
    case MetadataType::boolean: return control.checked;
    case MetadataType::object:
      if (trim(control.text).empty()) return nullptr;
      return Json::parse(control.text);
  }
  throw core::ValueError("Invalid metadata type.");
}

Json get_metadata_value_by_kind(const MetadataControlState& control, std::string_view kind) {
  auto member = enum_from_value<MetadataType>(kind);
  if (!member) throw core::ValueError("Invalid metadata type.");
  return get_metadata_value_by_kind(control, *member);
}

std::vector<std::string> parse_tags(const std::string& text) {
  std::string content = trim(text);
  std::vector<std::string> tags;
  if (content.empty()) return tags;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = content.find(',', start);
    std::string tag = trim(content.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // Keeps the first occurrence and its order, so "b, a, b" gives b, a.
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return tags;
}

}  // namespace dorv::controller
