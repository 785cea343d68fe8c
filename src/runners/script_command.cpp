#include "runners/script_command.hpp"

#include "core/terminal_text.hpp"

namespace dorv::runners {

std::string escape_path(const std::string& path) {
  std::string out = "\"";
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\') {
      if (i + 1 < path.size() && path[i + 1] == '\\') ++i;
      out += '/';
    } else {
      out += path[i];
    }
  }
  out += '"';
  return out;
}

std::string script_command_text(const std::string& script_path) { return "python " + escape_path(script_path); }

std::string failure_command_text(const std::string& container_id, const std::string& script_path) {
  // Printed in the failure report: names from the project reach no terminal raw.
  return core::escape_controls("[" + container_id + "] " + script_command_text(script_path));
}

ShellInvocation script_invocation(const std::string& script_path, core::Os os) {
  ShellInvocation invocation;
  if (os == core::Os::windows) {
    // cmd.exe expands !DORV_SCRIPT_PATH! after parsing the line, so nothing in
    // the path can act as an operator; the quotes keep blanks inside it.
    invocation.file = "cmd.exe";
    invocation.args = {"cmd.exe", "/d", "/v:on", "/s", "/c", "\"python \"!DORV_SCRIPT_PATH!\"\""};
    invocation.env = {{"DORV_SCRIPT_PATH", script_path}};
    invocation.verbatim_arguments = true;
    return invocation;
  }
  invocation.file = "/bin/sh";
  invocation.args = {"/bin/sh", "-c", "exec python \"$1\"", "dorv", script_path};
  return invocation;
}

}  // namespace dorv::runners
