#pragma once
// Scripts forked by script servers, one at a time per calling thread (the
// thread-pool evaluator's launcher under `run --warm`). Each thread that
// runs a script uses a server of its own, started when no idle one is left;
// the servers end with the launcher.
#include <memory>
#include <mutex>
#include <vector>

#include "runners/script_launcher.hpp"
#include "runners/script_server.hpp"

namespace dorv::runners {

class WarmProcessLauncher final : public ScriptLauncher {
 public:
  // Starts the first server now, so that one that cannot start ends the
  // run before any script (ScriptServerError).
  explicit WarmProcessLauncher(WarmStart warm);
  ~WarmProcessLauncher() override;

  ScriptResult run(const ScriptLaunch& launch, const std::function<void()>& on_start) override;

 private:
  std::unique_ptr<ScriptServer> take();
  void give_back(std::unique_ptr<ScriptServer> server);

  WarmStart warm_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<ScriptServer>> idle_;
};

}  // namespace dorv::runners
