#pragma once
// The JSON reader's parse error as one of ours: still a Json::parse_error
// (for code that catches the library's type) and a core::Error, with where
// and why in words a user reads (what() keeps the reader's own text).
#include <cstddef>
#include <string>
#include <utility>

#include "core/errors.hpp"
#include "core/json.hpp"

namespace dorv::core {

// The reader's reason (`reader`, its what(): "syntax error while parsing
// object - unexpected end of input; ...") for `text` in words a user can act
// on: "the file ends before its JSON is complete", "unexpected '}'", ...
std::string json_problem(const std::string& reader, const std::string& text);

// "the file ends before its JSON is complete (line 2, column 1)".
std::string json_problem_at(const std::string& problem, std::size_t line, std::size_t column);

// Line and column (from 1) of a byte offset in `text`, as the reader counts them.
std::pair<std::size_t, std::size_t> json_line_and_column(const std::string& text, std::size_t offset);

class JsonParseError : public ErrorOn<Json::parse_error> {
 public:
  JsonParseError(const Json::parse_error& error, std::string source, std::size_t line, std::size_t column,
                 std::string problem)
      : ErrorOn("JSONDecodeError", error),
        source_(std::move(source)),
        line_(line),
        column_(column),
        problem_(std::move(problem)) {}

  // What was read: a file's path, or another name the caller gave.
  const std::string& source() const { return source_; }
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }
  // As json_problem() words it.
  const std::string& problem() const { return problem_; }

 private:
  std::string source_;
  std::size_t line_;
  std::size_t column_;
  std::string problem_;
};

}  // namespace dorv::core
