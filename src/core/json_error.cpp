/*
 * Words the JSON reader's parse errors for users and turns byte offsets into line and column.
 * json_problem searches the reader's message for known fragments, the first match winning, and
 * otherwise names the unexpected token. It depends on the library's wording: a message it does not
 * recognise gets the general last sentence.
 */
#include "core/json_error.hpp"

#include <algorithm>

namespace dorv::core {

namespace {

// The reader's token names in words.
std::string token_words(std::string token) {
  if (token == "string literal") return "a text";
  // A prefix test, made before the search for "literal", which would match number tokens too.
  if (token.rfind("number literal", 0) == 0) return "a number";
  if (token.find("literal") != std::string::npos) return "a value";
  return token;
}

}  // namespace

std::string json_problem(const std::string& reader, const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "the file is empty";
  const auto has = [&](const char* part) { return reader.find(part) != std::string::npos; };
  if (has("nesting deeper than")) {
    return "the values nest deeper than " + std::to_string(max_json_depth) + " levels";
  }
  if (has("- unexpected end of input")) return "the file ends before its JSON is complete";
  if (has("missing closing quote")) return "a text has no closing quote";
  if (has("control character")) return "a text holds a line break or another control character";
  if (has("ill-formed UTF-8")) return "the file holds bytes that are not UTF-8 text";
  // Stays below the three checks above: the reader reports those causes as "invalid string: ..."
  // as well.
  if (has("invalid string")) return "a text holds an invalid escape";
  if (has("invalid number")) return "a number is malformed";
  if (has("invalid literal")) return "a word that is no JSON value (texts need double quotes)";
  if (has("expected end of input")) return "more text follows the end of the JSON value";
  const std::string unexpected = "- unexpected ";
  if (auto start = reader.find(unexpected); start != std::string::npos) {
    start += unexpected.size();
    // The token ends at the nearer mark: "- unexpected '}'; expected ..." gives '}'. A missing
    // mark is npos, the largest value, so the other one wins.
    const auto end = std::min(reader.find(';', start), reader.find(" at line ", start));
    return "unexpected " + token_words(reader.substr(start, end - start));
  }
  return "the text is not valid JSON";
}

std::string json_problem_at(const std::string& problem, std::size_t line, std::size_t column) {
  return problem + " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

std::pair<std::size_t, std::size_t> json_line_and_column(const std::string& text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  offset = std::min(offset, text.size());
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') ++line, column = 1;
    else ++column;
  }
  return {line, column};
}

}  // namespace dorv::core
