#pragma once
// Why a resource of the project could not be read, in words for the user:
// the file to blame and, for a JSON syntax error, its line and column.
#include <exception>
#include <string>

namespace dorv::controller {

struct ReadFailure {
  // The resource's folder (its id).
  std::string folder;
  // The file to blame; the folder itself when no one file is.
  std::string file;
  // "the file ends before its JSON is complete (line 1, column 42)", ...
  std::string reason;
  // The underlying error's own text, for debugging.
  std::string raw;
};

// From the error that reading the resource in `folder` raised.
ReadFailure read_failure(const std::string& folder, const std::exception& error);

}  // namespace dorv::controller
