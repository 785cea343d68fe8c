#pragma once
// A launcher that starts nothing: it notes every script it is asked to run,
// in order, and answers with the result set for that script (status 0 and
// no output unless told otherwise). Safe from several threads; on an event
// loop a script ends on the loop's next turn.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "runners/loop_launcher.hpp"
#include "runners/script_launcher.hpp"

namespace dorv::runners {

class RecordingLauncher final : public ScriptLauncher, public LoopScriptLauncher {
 public:
  ScriptResult run(const ScriptLaunch& launch, const std::function<void()>& on_start) override;
  std::shared_ptr<LoopScript> start(uv_loop_t* loop, const ScriptLaunch& launch, LoopScriptEvents events) override;

  // What running `script_id` gives from now on.
  void set_result(const std::string& script_id, ScriptResult result);

  // Every launch so far, in the order they were asked for.
  std::vector<ScriptLaunch> launches() const;
  // Their script ids.
  std::vector<std::string> script_ids() const;

 private:
  ScriptResult record(const ScriptLaunch& launch);

  mutable std::mutex mutex_;
  std::vector<ScriptLaunch> launches_;
  std::map<std::string, ScriptResult> results_;
};

}  // namespace dorv::runners
