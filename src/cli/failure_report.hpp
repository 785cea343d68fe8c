#pragma once
#include <exception>
#include <ostream>

namespace dorv::cli {

// The last lines a failed command writes on standard error: the error's
// name and its message ("DorvError: Could not find Container at /x.").
void write_failure_report(std::ostream& out, const std::exception& error);

}  // namespace dorv::cli
