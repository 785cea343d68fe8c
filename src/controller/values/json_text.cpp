/*
 * Writes a JSON value as ASCII text, walking it recursively for the one-line form and leaving the
 * indented form to the library's dump.
 */
#include "controller/values/json_text.hpp"

namespace dorv::controller {

using core::Json;

namespace {

std::string scalar_text(const Json& value) { return value.dump(-1, ' ', /*ensure_ascii=*/true); }

void write_line(const Json& value, std::string& out) {
  if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& item : value) {
      if (!first) out += ", ";
      first = false;
      write_line(item, out);
    }
    out += ']';
  } else if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value.items()) {
      if (!first) out += ", ";
      first = false;
      // Dumping the key as a JSON string adds its quotes and escapes.
      out += scalar_text(Json(key));
      out += ": ";
      write_line(item, out);
    }
    out += '}';
  } else {
    out += scalar_text(value);
  }
}

}  // namespace

std::string json_text(const Json& value, std::optional<int> indent) {
  // A negative indent would make dump write its compact form, so it is raised to 0, which still
  // breaks lines.
  if (indent) return value.dump(*indent < 0 ? 0 : *indent, ' ', /*ensure_ascii=*/true);
  std::string out;
  write_line(value, out);
  return out;
}

}  // namespace dorv::controller
