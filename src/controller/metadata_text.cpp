/*
 * Renders a JSON value as text by recursion, with depth setting the indentation of objects. Lists
 * track the length of their items to decide on line breaks, while scalars are written directly.
 */
#include "controller/metadata_text.hpp"

#include <cmath>
#include <cstdio>

#include "core/json.hpp"

namespace dorv::controller {

using core::Json;

namespace {

// Characters, not bytes: the wrap counts what the reader sees.
std::size_t text_length(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    // UTF-8 continuation bytes look like 10xxxxxx and are skipped, so "é" counts as 1.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string float_text(double value) {
  if (std::isfinite(value) && value == std::floor(value)) {
    // The largest double has 309 digits before the point, so the buffer holds any finite value
    // with its sign.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
  }
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return core::shortest_double(value);
}

}  // namespace

std::string metadata_object_to_str(const Json& value, std::optional<int> list_wrap, int depth) {
  switch (value.type()) {
    case Json::value_t::string: return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
    case Json::value_t::number_float: return float_text(value.get<double>());
    case Json::value_t::array: {
      std::string out = "[";
      std::size_t running = 0;
      for (std::size_t i = 0; i < value.size(); ++i) {
        // Items never wrap themselves: only the outermost list does.
        std::string item = metadata_object_to_str(value[i], std::nullopt, depth + 1);
        out += item;
        running += text_length(item);
        if (i + 1 == value.size()) break;
        // Separators are not counted. With a wrap of 3, [10, 20, 30] runs to 2, then 4, and breaks
        // after 20.
        if (list_wrap && static_cast<long long>(running) > *list_wrap) {
          out += ",\n ";
          running = 0;
        } else {
          out += ", ";
        }
      }
      return out + "]";
    }
    case Json::value_t::object: {
      std::string out = "{\n";
      std::size_t index = 0;
      for (const auto& [key, item] : value.items()) {
        // The wrap is passed on, so a list inside an object still breaks its lines.
        out += std::string(2 * (depth + 1), ' ') + key + ": " + metadata_object_to_str(item, list_wrap, depth + 1);
        if (++index < value.size()) out += ",";
        out += "\n";
      }
      // An empty object spans three lines, the middle one blank.
      if (value.empty()) out += "\n";
      return out + std::string(2 * depth, ' ') + "}";
    }
    default:
      // whole numbers, booleans, null
      return value.dump();
  }
}

}  // namespace dorv::controller
