#pragma once
// Starting script processes through libuv.
#include <uv.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runners/dorv_env.hpp"
#include "runners/output_capture.hpp"
#include "runners/script_command.hpp"

namespace dorv::runners {

// Keeps the argument and environment storage that uv_process_options_t
// points into alive for the uv_spawn call.
class SpawnPlan {
 public:
  SpawnPlan(const ShellInvocation& invocation, Environment env);
  // Options with inherited working directory; `stdio` must outlive the call.
  uv_process_options_t options(uv_exit_cb on_exit, uv_stdio_container_t* stdio, int stdio_count);
  const std::string& file() const { return file_; }
  // The process stays in the caller's session and process group (a script
  // leads a group of its own).
  void keep_process_group() { own_session_ = false; }

 private:
  std::string file_;
  std::vector<std::string> args_;
  Environment env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
  bool verbatim_;
  bool own_session_ = true;
};

// std::system_error "Could not start {file}: {reason}" for a uv error code.
[[noreturn]] void throw_spawn_error(const std::string& file, int uv_error);

struct ProcessResult {
  int returncode = 0;  // exit status, or minus the signal that ended it
  std::string output;
};

// Runs the script to its end on a loop of its own, standard error joined
// into standard output, standard input and working directory inherited.
// The script is done when its process ends: output still arriving from
// processes it left behind is not waited for. `keep_output` bounds the
// output kept (OutputCapture). Calls `on_start` once the process runs.
// Spawn failures throw std::system_error. The script is known to
// running_scripts while it runs.
ProcessResult run_script_process(const ShellInvocation& invocation, Environment env,
                                 const std::function<void()>& on_start = {},
                                 std::optional<std::size_t> keep_output = std::nullopt);

struct ProgramResult {
  int returncode = 0;  // exit status, or minus the signal that ended it
  std::string out;
  std::string err;
};

// Runs a helper program to its end as run_script_process runs a script,
// `args[0]` found on the PATH, no shell, this process's environment; but with
// standard input empty, standard output and error apart and whole, in the
// caller's process group, and not among running_scripts (a stop of the
// scripts leaves it be). Spawn failures throw std::system_error.
ProgramResult run_program(const std::vector<std::string>& args);

}  // namespace dorv::runners
