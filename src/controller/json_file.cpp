/*
 * Reads a file, parses its text as JSON and turns failures into errors that carry the path. A
 * parse failure takes two routes from the same exception: its byte position becomes a line and
 * column, and its message is matched against known phrases to give a sentence for the user. Read
 * failures keep their error code and gain the path only on request.
 */
#include "controller/json_file.hpp"

#include <algorithm>
#include <system_error>

#include "controller/values/json_error.hpp"
#include "core/errors.hpp"

namespace dorv::controller {

namespace {

// std::system_error appends ": {reason}" to its text; take it off to re-wrap.
std::string without_reason(const std::system_error& error) {
  std::string text = error.what();
  const std::string reason = ": " + error.code().message();
  // The reason is cut only when it really ends the text, so a message built differently passes
  // through whole.
  if (text.size() >= reason.size() && text.compare(text.size() - reason.size(), reason.size(), reason) == 0) {
    text.erase(text.size() - reason.size());
  }
  return text;
}

// The reader's token names in words.
std::string token_words(std::string token) {
  if (token == "string literal") return "a text";
  if (token.rfind("number literal", 0) == 0) return "a number";
  // This catches the remaining literal tokens, so it must come after the text and number tests,
  // whose names also hold "literal".
  if (token.find("literal") != std::string::npos) return "a value";
  return token;
}

// The reader's reason ("syntax error while parsing object - unexpected end of
// input; expected string literal") in words a user can act on.
std::string plain_problem(const std::string& reader, const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "the file is empty";
  const auto has = [&](const char* part) { return reader.find(part) != std::string::npos; };
  if (has("nesting deeper than")) {
    return "the values nest deeper than " + std::to_string(core::max_json_depth) + " levels";
  }
  // Must precede the "expected end of input" test below, because "unexpected end of input"
  // contains that phrase too.
  if (has("- unexpected end of input")) return "the file ends before its JSON is complete";
  if (has("missing closing quote")) return "a text has no closing quote";
  if (has("control character")) return "a text holds a line break or another control character";
  if (has("ill-formed UTF-8")) return "the file holds bytes that are not UTF-8 text";
  // The general string error comes after the closing quote, control character and UTF-8 tests,
  // since those messages also say "invalid string".
  if (has("invalid string")) return "a text holds an invalid escape";
  if (has("invalid number")) return "a number is malformed";
  if (has("invalid literal")) return "a word that is no JSON value (texts need double quotes)";
  if (has("expected end of input")) return "more text follows the end of the JSON value";
  const std::string unexpected = "- unexpected ";
  if (auto start = reader.find(unexpected); start != std::string::npos) {
    start += unexpected.size();
    // The token ends at the nearer of the two marks. A mark that is absent gives npos, the largest
    // value, so min ignores it; if both are absent, substr takes the rest.
    const auto end = std::min(reader.find(';', start), reader.find(" at line ", start));
    return "unexpected " + token_words(reader.substr(start, end - start));
  }
  return "the text is not valid JSON";
}

}  // namespace

core::Json parse_json_text(const std::string& text, const std::string& path, bool prefix) {
  try {
    return core::parse_json(text, path);
  } catch (const core::Json::exception& error) {
    std::size_t offset = 0;
    if (const auto* syntax = dynamic_cast<const core::Json::parse_error*>(&error); syntax && syntax->byte > 0) {
      offset = std::min<std::size_t>(syntax->byte - 1, text.size());
    }
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
      if (text[i] == '\n') ++line, column = 1;
      else ++column;
    }
    throw JsonFileError((prefix ? "[" + path + "] " : std::string()) + error.what(), path, line, column,
                        plain_problem(error.what(), text));
  }
}

core::Json parse_json_file(const std::string& path, bool prefix_read_errors) {
  const std::string prefix = "[" + path + "] ";
  std::string text;
  try {
    text = core::read_file(path);
  } catch (const std::system_error& error) {
    if (!prefix_read_errors) throw;
    throw core::OsError(error.code(), prefix + without_reason(error));
  }
  return parse_json_text(text, path, /*prefix=*/true);
}

}  // namespace dorv::controller
