/*
 * Turns a script's path into a shell invocation for this host, runs it, and moves the captured
 * output into the result, whose last value is left empty.
 */
#include "runners/local_process_launcher.hpp"

#include "core/paths.hpp"
#include "runners/process_spawn.hpp"
#include "runners/script_command.hpp"

namespace dorv::runners {

ScriptResult LocalProcessLauncher::run(const ScriptLaunch& launch, const std::function<void()>& on_start) {
  ProcessResult result = run_script_process(script_invocation(launch.script_path, core::host_os()), launch.env,
                                            on_start, launch.keep_output);
  return ScriptResult{result.returncode, std::move(result.output), {}};
}

}  // namespace dorv::runners
