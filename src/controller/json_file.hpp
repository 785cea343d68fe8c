#pragma once
// Reading resource files: errors name the file in front of their message,
// "[{path}] {message}", keeping their kind.
#include <functional>
#include <string>

#include "core/json.hpp"

namespace dorv::controller {

// JSON errors become JsonFileError with the prefix; read errors keep their
// std::system_error and code, with the prefix only when `prefix_read_errors`.
core::Json parse_json_file(const std::string& path, bool prefix_read_errors);
// As above, the file's text coming from `read` (a read relative to an open folder).
core::Json parse_json_file(const std::string& path, bool prefix_read_errors, const std::function<std::string()>& read);

// Parses the text of the file at `path`; a syntax error is a JsonFileError
// whose what() is the reader's text, after "[{path}] " when `prefix`.
core::Json parse_json_text(const std::string& text, const std::string& path, bool prefix);

}  // namespace dorv::controller
