/*
 * Turns nearly-JSON text into strict JSON by recursion. coerce_to_json first tries the JSON
 * reader; only text it rejects is classified by its outer characters and rebuilt. Lists and
 * objects go through assemble, which cuts them with split_json_items and sends each list item or
 * object value back to coerce_to_json. The rebuilt text is parsed once more at every level, so a
 * bad rebuild raises the reader's error instead of being returned.
 */
#include "controller/values/coerce_json.hpp"

#include <algorithm>

#include "controller/text.hpp"
#include "controller/values/json_error.hpp"
#include "controller/values/json_text.hpp"
#include "core/errors.hpp"
#include "core/json.hpp"
#include "core/regex.hpp"

namespace dorv::controller {

using core::Json;

namespace {

enum class Shape { number, boolean, null, list, object, text };

// Takes "1.", ".5" and "+1e5" but not a lone ".". The \z anchor allows no trailing newline, and
// the static pattern is built once.
const core::Regex& decimal_number() {
  static const core::Regex pattern("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?\\z");
  return pattern;
}

bool is_quote(char c) { return c == '"' || c == '\''; }

bool quoted_with(const std::string& text, char quote) {
  return text.size() >= 2 && text.front() == quote && text.back() == quote;
}

// A lone quote character counts as opened, not as a quoted text.
Shape classify(const std::string& content) {
  // The order matters: numbers, booleans and null would otherwise pass as bare text, having no
  // quote or bracket at either end.
  if (decimal_number().search(content)) return Shape::number;
  const std::string lower = ascii_lower(content);
  if (lower == "true" || lower == "false") return Shape::boolean;
  if (lower == "null") return Shape::null;
  if (!content.empty() && content.front() == '[' && content.back() == ']') return Shape::list;
  if (!content.empty() && content.front() == '{' && content.back() == '}') return Shape::object;
  // An unmatched bracket is as open as an unmatched quote.
  const bool starts =
      !content.empty() && (is_quote(content.front()) || content.front() == '[' || content.front() == '{');
  const bool ends = !content.empty() && (is_quote(content.back()) || content.back() == ']' || content.back() == '}');
  // Only the two ends count: it's is text, while 'abc and [abc fall through to the error. Empty
  // content has neither end and is text too.
  if (quoted_with(content, '"') || quoted_with(content, '\'') || (!starts && !ends)) return Shape::text;
  throw JsonError("Invalid JSON value: " + content + " ");
}

std::string shape_name(Shape shape) {
  switch (shape) {
    case Shape::number: return "number";
    case Shape::boolean: return "boolean";
    case Shape::null: return "null";
    case Shape::list: return "list";
    case Shape::object: return "object";
    case Shape::text: return "string";
  }
  return "";
}

// ['object', 'list']
std::string name_list(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += "'" + names[i] + "'";
  }
  return out + "]";
}

std::string token_list(const std::vector<char>& tokens) {
  std::string out = "[";
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i) out += ", ";
    // A single quote is shown inside double quotes, the other tokens inside single quotes.
    out += tokens[i] == '\'' ? std::string("\"'\"") : "'" + std::string(1, tokens[i]) + "'";
  }
  return out + "]";
}

// Numbers that read as decimals but are not JSON (+1, .5, 1., 007) in JSON form.
std::string json_number(const std::string& text) {
  // Expects text that matched decimal_number, so it is not empty. "-.50e3" splits into sign "-",
  // mantissa ".50" and exponent "e3", and comes out as "-0.50e3".
  std::string sign;
  std::size_t i = 0;
  if (text[i] == '+' || text[i] == '-') {
    if (text[i] == '-') sign = "-";
    ++i;
  }
  std::size_t exponent = text.find_first_of("eE", i);
  std::string mantissa = text.substr(i, exponent == std::string::npos ? std::string::npos : exponent - i);
  std::string exp = exponent == std::string::npos ? "" : text.substr(exponent);
  std::size_t dot = mantissa.find('.');
  std::string whole = mantissa.substr(0, dot);
  // With zeros only, the search returns npos and min erases the whole text, which then becomes
  // "0"; "007" becomes "7".
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  if (whole.empty()) whole = "0";
  std::string out = sign + whole;
  if (dot != std::string::npos) {
    std::string fraction = mantissa.substr(dot + 1);
    out += "." + (fraction.empty() ? std::string("0") : fraction);
  }
  return out + exp;
}

// A key becomes a string whatever it looks like, so 1 turns into "1". A quote at just one end, or
// two that differ, is an error.
std::string coerce_key(const std::string& raw) {
  std::string key = trim(raw);
  if (quoted_with(key, '"')) return key;
  if (quoted_with(key, '\'')) return "\"" + key.substr(1, key.size() - 2) + "\"";
  if (!key.empty() && (is_quote(key.front()) || is_quote(key.back()))) {
    throw JsonError("Invalid JSON string: " + key + " ");
  }
  return "\"" + key + "\"";
}

std::string coerce_text(const std::string& content) {
  if (quoted_with(content, '"')) return content;
  if (quoted_with(content, '\'')) return "\"" + content.substr(1, content.size() - 2) + "\"";
  return "\"" + content + "\"";
}

std::string assemble(const std::string& content, Shape shape) {
  std::string out = shape == Shape::list ? "[" : "{";
  bool first = true;
  for (const auto& raw : split_json_items(content)) {
    std::string item = trim(raw);
    // Empty items are dropped, so [a,,b,] becomes ["a", "b"].
    if (item.empty()) continue;
    if (!first) out += ", ";
    first = false;
    if (shape == Shape::list) {
      // No kind is passed on: the restriction holds for the top level only.
      out += coerce_to_json(item);
      continue;
    }
    // The first colon ends the key; later ones belong to the value, so {a: b:c} gives {"a":
    // "b:c"}. An empty value, as in {a:}, becomes "".
    std::size_t colon = item.find(':');
    if (colon == std::string::npos) throw JsonError("Invalid JSON object item: " + item + " ");
    // The key first, so its error is the one reported.
    std::string key = coerce_key(item.substr(0, colon));
    out += key + ": " + coerce_to_json(item.substr(colon + 1));
  }
  return out + (shape == Shape::list ? "]" : "}");
}

}  // namespace

std::vector<std::string> split_json_items(const std::string& content) {
  Shape shape = classify(content);
  if (shape != Shape::list && shape != Shape::object) throw core::ValueError("Content is not a list of object.");
  auto closer = [](char opener) { return opener == '{' ? '}' : opener == '[' ? ']' : opener; };
  std::vector<std::string> items;
  // Openers not yet closed, innermost last. The outer bracket stays at the bottom, so a size of 1
  // means top level: [a, [b, c]] is cut only at its first comma.
  std::vector<char> open;
  // Starts past the outer bracket. In "[a, b]" the comma at 2 yields "a" and moves cut to 3; the
  // last item is the two characters before the closing bracket, trimmed to "b".
  std::size_t cut = 1;
  bool escaped = false;
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    // The character after a backslash is skipped, so an escaped quote does not close its text.
    if (escaped) {
      escaped = false;
    } else if (!open.empty() && c == closer(open.back())) {
      open.pop_back();
    } else if (c == '"' || c == '\'' || c == '{' || c == '[') {
      open.push_back(c);
    } else if (open.empty()) {
      // The outer bracket has closed but text follows, as at the space in "[1] [2]".
      throw JsonError("Invalid JSON: " + content);
    } else if (c == '\\') {
      escaped = true;
    } else if (c == ',' && open.size() == 1) {
      items.push_back(trim(content.substr(cut, i - cut)));
      cut = i + 1;
    }
  }
  if (!open.empty()) throw JsonError("Invalid JSON, open token: " + content + " | " + token_list(open) + " ");
  // A comma never sits on the final character (the outer closer), so cut <= size - 1.
  items.push_back(trim(content.substr(cut, content.size() - 1 - cut)));
  return items;
}

std::string coerce_to_json(const std::string& raw, const std::vector<std::string>& kind, std::optional<int> indent) {
  const std::string content = trim(raw);
  try {
    return json_text(Json::parse(content), indent);
  } catch (const Json::parse_error&) {
    // not strict JSON: coerce it below
  }
  const Shape shape = classify(content);
  if (!kind.empty()) {
    static const std::vector<std::string> known{"list", "object", "number", "string"};
    for (const auto& name : kind) {
      if (std::find(known.begin(), known.end(), name) == known.end()) {
        throw core::ValueError("Invalid kind " + name + ".");
      }
    }
    // "boolean" and "null" are not known kinds, so with any kind given True is refused here, while
    // true is strict JSON and has already been returned.
    if (std::find(kind.begin(), kind.end(), shape_name(shape)) == kind.end()) {
      throw core::ValueError("JSON is not of type in " + name_list(kind) + ".");
    }
  }
  std::string text;
  switch (shape) {
    case Shape::list:
    case Shape::object: text = assemble(content, shape); break;
    case Shape::text: text = coerce_text(content); break;
    case Shape::boolean: text = ascii_lower(content); break;
    case Shape::null: text = "null"; break;
    case Shape::number: text = json_number(content); break;
  }
  // Every result goes through the JSON reader, so what comes back is JSON.
  return json_text(Json::parse(text), indent);
}

}  // namespace dorv::controller
