#pragma once
// The script error handler that both evaluators start with.
#include <exception>
#include <string>

#include "core/records.hpp"

namespace dorv::runners {

// The failure's command text, a line feed, the captured output and a line
// feed. With `ignore_errors` it is printed on standard output and the
// evaluation goes on; without, it replaces the failure's command text and
// the failure is thrown. An error that is not a script failure (the shell
// cannot start, say) is handled as a failure with status 127 whose output
// is the error's text.
void default_script_error(const std::exception& error, const std::string& script_id, const core::Container& container,
                          bool ignore_errors);

// Prints a text and a line feed on standard output at once, flushed.
void print_line(const std::string& text);

}  // namespace dorv::runners
