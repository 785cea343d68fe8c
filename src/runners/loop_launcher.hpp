#pragma once
// Starting scripts on an event loop (the concurrent evaluator). The launcher
// starts one script for a Container and reports on the loop's thread: when
// its process has been reaped, when the script is done (exit status and
// both outputs), and when everything it held on the loop is closed.
#include <uv.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "runners/script_launcher.hpp"

namespace dorv::runners {

struct LoopScriptEvents {
  // The process was reaped.
  std::function<void()> exited;
  // The process ended and its output is read; called once, never after a
  // start that threw.
  std::function<void(int returncode, std::string output, std::string error_output)> done;
  // The launcher lost the script (LaunchFailure): called instead of `done`.
  std::function<void(std::exception_ptr)> failed;
  // Everything is closed; nothing is called after this, and it is called
  // once, also when the start threw.
  std::function<void()> closed;
};

class LoopScript {
 public:
  virtual ~LoopScript() = default;
  // The process that signals reach; 0 when no process stands behind the script.
  virtual int pid() const = 0;
  // Closes what is still open (pipes that a leftover grandchild keeps open).
  virtual void close() = 0;
};

class LoopScriptLauncher {
 public:
  virtual ~LoopScriptLauncher() = default;
  // Starts the script on `loop`. Standard output is bounded by
  // `launch.keep_output`, error output always (report_output_keep). A
  // script that cannot be started throws.
  virtual std::shared_ptr<LoopScript> start(uv_loop_t* loop, const ScriptLaunch& launch, LoopScriptEvents events) = 0;
};

}  // namespace dorv::runners
