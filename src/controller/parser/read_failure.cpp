/*
 * Turns the exception of a failed read into words for the user. The most specific kind is tested
 * first: a JSON error with its position, a system error with its code, the message for two
 * resource files, then any other text. The blamed file starts as the folder and is replaced when
 * the error names one.
 */
#include "controller/parser/read_failure.hpp"

#include <system_error>

#include "controller/values/json_error.hpp"
#include "core/json_error.hpp"
#include "format/names.hpp"

namespace dorv::controller {

namespace {

// "[{path}] {message}": the path, or empty.
std::string bracketed_path(const std::string& text) {
  if (text.empty() || text.front() != '[') return {};
  const auto end = text.find("] ");
  return end == std::string::npos ? std::string() : text.substr(1, end - 1);
}

std::string without_bracketed_path(const std::string& text) {
  const std::string path = bracketed_path(text);
  // The 3 covers "[", "]" and the space: "[a/b] bad" has a path of 3 characters, so 6 are skipped
  // and "bad" remains.
  return path.empty() ? text : text.substr(path.size() + 3);
}

}  // namespace

ReadFailure read_failure(const std::string& folder, const std::exception& error) {
  ReadFailure failure{folder, folder, {}, error.what()};
  if (const auto* json = dynamic_cast<const JsonFileError*>(&error)) {
    failure.file = json->file();
    failure.reason = core::json_problem_at(json->problem(), json->line(), json->column());
  } else if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
    if (const std::string path = bracketed_path(failure.raw); !path.empty()) failure.file = path;
    failure.reason = "cannot be read (" + system->code().message() + ")";
  } else if (failure.raw == "More than one resource type found.") {
    failure.reason = std::string("holds both ") + std::string(format::container_file_name) + " and " +
                     std::string(format::asset_file_name);
  } else {
    if (const std::string path = bracketed_path(failure.raw); !path.empty()) failure.file = path;
    failure.reason = without_bracketed_path(failure.raw);
  }
  return failure;
}

}  // namespace dorv::controller
