/*
 * Reads and parses JSON files, turning failures into errors that name the file and, for JSON, the
 * line and column. The read has its own try block and the parsing comes after it, so neither
 * handler sees the other's errors.
 */
#include "controller/json_file.hpp"

#include <algorithm>
#include <system_error>

#include "controller/values/json_error.hpp"
#include "core/errors.hpp"
#include "core/json_error.hpp"

namespace dorv::controller {

namespace {

// std::system_error appends ": {reason}" to its text; take it off to re-wrap.
std::string without_reason(const std::system_error& error) {
  std::string text = error.what();
  const std::string reason = ": " + error.code().message();
  // The size test keeps the subtraction from wrapping; a text without the suffix is returned
  // whole.
  if (text.size() >= reason.size() && text.compare(text.size() - reason.size(), reason.size(), reason) == 0) {
    text.erase(text.size() - reason.size());
  }
  return text;
}

}  // namespace

core::Json parse_json_text(const std::string& text, const std::string& path, bool prefix) {
  try {
    return core::parse_json(text, path);
  } catch (const core::Json::exception& error) {
    // Parse errors count bytes from 1, so byte 5 gives offset 4; other JSON errors are placed at
    // the start of the text.
    std::size_t offset = 0;
    if (const auto* syntax = dynamic_cast<const core::Json::parse_error*>(&error); syntax && syntax->byte > 0) {
      offset = syntax->byte - 1;
    }
    const auto [line, column] = core::json_line_and_column(text, offset);
    throw JsonFileError((prefix ? "[" + path + "] " : std::string()) + error.what(), path, line, column,
                        core::json_problem(error.what(), text));
  }
}

core::Json parse_json_file(const std::string& path, bool prefix_read_errors) {
  return parse_json_file(path, prefix_read_errors, [&] { return core::read_file(path); });
}

core::Json parse_json_file(const std::string& path, bool prefix_read_errors, const std::function<std::string()>& read) {
  const std::string prefix = "[" + path + "] ";
  std::string text;
  try {
    text = read();
  } catch (const std::system_error& error) {
    if (!prefix_read_errors) throw;
    throw core::OsError(error.code(), prefix + without_reason(error));
  }
  // `prefix_read_errors` covers read errors only; a JSON error gets the path in front either way.
  return parse_json_text(text, path, /*prefix=*/true);
}

}  // namespace dorv::controller
