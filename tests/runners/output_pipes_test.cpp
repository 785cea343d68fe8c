// The output pipes every launcher reads: standard output and error apart or
// joined, whole, and done when the process ends even while something it
// left running holds them open (a reader that waited for the pipes to close
// would hang here for ten minutes).
#include <gtest/gtest.h>
#include <signal.h>
#include <uv.h>

#include <string>

#include "runners/dorv_env.hpp"
#include "runners/loop_launcher.hpp"
#include "runners/process_spawn.hpp"
#include "runners/uv_process_launcher.hpp"
#include "support/temp_folder.hpp"

namespace dorv::runners {
namespace {

// The output with the pid of the process left running taken off its last
// line; that process is ended.
std::string without_leftover(const std::string& output) {
  const std::size_t last = output.rfind('\n', output.size() - 2);
  const std::string pid = output.substr(last + 1);
  if (const int number = std::atoi(pid.c_str()); number > 0) ::kill(number, SIGKILL);
  return output.substr(0, last + 1);
}

const char* const leaves_a_child = "echo out; echo err >&2; sleep 600 & echo $!";

TEST(OutputPipes, AHelperProgramsStreamsComeApartOnceItEnds) {
  const ProgramResult result = run_program({"sh", "-c", leaves_a_child});
  EXPECT_EQ(result.returncode, 0);
  EXPECT_EQ(without_leftover(result.out), "out\n");
  EXPECT_EQ(result.err, "err\n");
}

TEST(OutputPipes, AScriptsStreamsAreJoinedInTheirOrderOnceItEnds) {
  const ProcessResult result =
      run_script_process(ShellInvocation{"/bin/sh", {"sh", "-c", leaves_a_child}, {}, false}, current_environment());
  EXPECT_EQ(result.returncode, 0);
  EXPECT_EQ(without_leftover(result.output), "out\nerr\n");
}

TEST(OutputPipes, AScriptOnTheEventLoopIsDoneOnceItEnds) {
  test::TempFolder folder;
  const auto path =
      folder.write("leaves.py",
                   "import subprocess, sys\nprint('out', flush=True)\nsys.stderr.write('err\\n')\nsys.stderr.flush()\n"
                   "print(subprocess.Popen(['sleep', '600']).pid, flush=True)\n");
  uv_loop_t loop;
  uv_loop_init(&loop);
  int returncode = -1;
  std::string out, err;
  bool closed = false;
  LoopScriptEvents events;
  events.done = [&](int status, std::string output, std::string error_output) {
    returncode = status;
    out = std::move(output);
    err = std::move(error_output);
  };
  events.closed = [&] { closed = true; };
  UvProcessLauncher launcher;
  auto script = launcher.start(
      &loop, ScriptLaunch{path.string(), path.string(), "/c", create_dorv_env("/c", path.string()), std::nullopt},
      std::move(events));
  while (!closed) uv_run(&loop, UV_RUN_ONCE);
  script.reset();
  uv_run(&loop, UV_RUN_DEFAULT);
  EXPECT_EQ(uv_loop_close(&loop), 0);
  EXPECT_EQ(returncode, 0);
  EXPECT_EQ(without_leftover(out), "out\n");
  EXPECT_EQ(err, "err\n");
}

}  // namespace
}  // namespace dorv::runners
