#pragma once
// Scripts forked by one script server on an event loop, standard output and
// error output read separately (the concurrent evaluator's launcher under
// `run --warm`). The server forks each script at once, so scripts run side
// by side as the evaluator starts them; it ends with the launcher.
#include <memory>

#include "runners/loop_launcher.hpp"
#include "runners/script_server.hpp"

namespace dorv::runners {

class WarmLoopLauncher final : public LoopScriptLauncher {
 public:
  // Starts the server now, so that one that cannot start ends the run
  // before any script (ScriptServerError).
  explicit WarmLoopLauncher(WarmStart warm);
  ~WarmLoopLauncher() override;

  std::shared_ptr<LoopScript> start(uv_loop_t* loop, const ScriptLaunch& launch, LoopScriptEvents events) override;

  class Hub;

 private:
  std::shared_ptr<Hub> hub_;
};

}  // namespace dorv::runners
