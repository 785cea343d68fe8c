#pragma once
// Scripts as processes of this machine on a libuv loop, standard output and
// error output read separately (the concurrent evaluator's launcher).
#include "runners/loop_launcher.hpp"

namespace dorv::runners {

class UvProcessLauncher final : public LoopScriptLauncher {
 public:
  std::shared_ptr<LoopScript> start(uv_loop_t* loop, const ScriptLaunch& launch, LoopScriptEvents events) override;
};

}  // namespace dorv::runners
