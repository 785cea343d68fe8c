#pragma once
// How a script process is started. The command text `python "{path}"` is what
// failure values and reports show; the process itself is started so that
// the path never becomes part of a shell command text.
#include <string>
#include <utility>
#include <vector>

#include "core/paths.hpp"

namespace dorv::runners {

// Forward slashes, backslash pairs and single backslashes each become one
// forward slash; the result is enclosed in double quotes.
std::string escape_path(const std::string& path);

// `python "{escape_path(path)}"`.
std::string script_command_text(const std::string& script_path);

// "[{container_id}] {command}".
std::string failure_command_text(const std::string& container_id, const std::string& script_path);

// A program and its arguments for the system shell, with `python` still
// found on the PATH of the script's environment.
struct ShellInvocation {
  std::string file;
  std::vector<std::string> args;  // args[0] is the program name
  // Extra environment entries the invocation relies on.
  std::vector<std::pair<std::string, std::string>> env;
  // Windows: hand `args` to the process as they stand, unquoted.
  bool verbatim_arguments = false;
};

// POSIX: /bin/sh -c 'exec python "$1"' dorv PATH.
// Windows: cmd.exe with the path in the environment, read back with delayed
// expansion, which is never parsed again.
ShellInvocation script_invocation(const std::string& script_path, core::Os os);

}  // namespace dorv::runners
