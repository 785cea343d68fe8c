#pragma once
// A JSON error with a message of the controller's own: it is caught together
// with the JSON reader's errors (same base) and shows exactly its text.
#include <cstddef>
#include <string>
#include <utility>

#include "core/errors.hpp"
#include "core/json.hpp"

namespace dorv::controller {

class JsonError : public core::Json::exception, public core::Error {
 public:
  explicit JsonError(const std::string& message)
      : core::Json::exception(0, message.c_str()), core::Error("JSONError") {}
  const char* what() const noexcept override { return core::Json::exception::what(); }
};

// A project file that is no valid JSON, with where and why in words a user
// reads (what() keeps the reader's own text for debugging).
class JsonFileError : public JsonError {
 public:
  JsonFileError(const std::string& message, std::string file, std::size_t line, std::size_t column, std::string problem)
      : JsonError(message), file_(std::move(file)), line_(line), column_(column), problem_(std::move(problem)) {}

  const std::string& file() const { return file_; }
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }
  // "the file ends before its JSON is complete", "unexpected '}'", ...
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  std::size_t line_;
  std::size_t column_;
  std::string problem_;
};

}  // namespace dorv::controller
