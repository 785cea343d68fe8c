#pragma once
#include <exception>
#include <ostream>

namespace dorv::cli {

// The last lines a failed command writes on standard error. A script
// failure ends like Python's report of a failed subprocess, which the
// desktop parses:
//   subprocess.CalledProcessError: Command '[{container}] python "{path}"
//   {output}
//   ' returned non-zero exit status N.
// Any other failure ends with its name and message
// ("DorvError: Could not find Container at /x.").
void write_failure_report(std::ostream& out, const std::exception& error);

}  // namespace dorv::cli
