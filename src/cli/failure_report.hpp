#pragma once
#include <exception>
#include <ostream>
#include <string>

namespace dorv::cli {

// The last lines a failed command writes on standard error. A script
// failure ends like Python's report of a failed subprocess, which the
// desktop parses:
//   subprocess.CalledProcessError: Command '[{container}] python "{path}"
//   {output}
//   ' returned non-zero exit status N.
// A project file that is no valid JSON is said in words, its path relative
// to its project, followed by check_hint:
//   JSONDecodeError: Could not read site/day-2/_container.json: the file ends
//   before its JSON is complete (line 2, column 1).
// Any other failure ends with its name and message
// ("DorvError: Could not find Container at /x.").
void write_failure_report(std::ostream& out, const std::exception& error);

// The line after a report of an unreadable project file.
inline constexpr const char* check_hint = "`dorv check` lists every problem of the project.";

// A file's path for the report: relative to the project root when the file
// is a Container's or an Asset's; else as given.
std::string shown_file(const std::string& source);

}  // namespace dorv::cli
