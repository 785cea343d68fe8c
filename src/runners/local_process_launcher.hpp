#pragma once
// Scripts as processes of this machine, through the system shell, one at a
// time per calling thread (the thread-pool evaluator's launcher).
#include "runners/script_launcher.hpp"

namespace dorv::runners {

class LocalProcessLauncher final : public ScriptLauncher {
 public:
  ScriptResult run(const ScriptLaunch& launch, const std::function<void()>& on_start) override;
};

}  // namespace dorv::runners
