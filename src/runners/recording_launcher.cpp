/*
 * Answers script launches from a table of prepared results. The blocking run and the start on a
 * loop both go through record, which notes the launch and looks up its result under one mutex. On
 * a loop a RecordedScript carries the result: its timer reports exited and done, then closes
 * itself, and the close callback reports closed.
 */
#include "runners/recording_launcher.hpp"

namespace dorv::runners {

namespace {
// A recorded script on a loop: a timer that ends it on the loop's next turn.
class RecordedScript final : public LoopScript, public std::enable_shared_from_this<RecordedScript> {
 public:
  RecordedScript(ScriptResult result, LoopScriptEvents events)
      : result_(std::move(result)), events_(std::move(events)) {}

  void start(uv_loop_t* loop) {
    uv_timer_init(loop, &timer_);
    timer_.data = this;
    // libuv holds a bare pointer to the timer inside this object, so the object keeps itself alive
    // until on_close, even if the caller drops it.
    keep_alive_ = shared_from_this();
    uv_timer_start(&timer_, on_timer, 0, 0);
  }

  int pid() const override { return 0; }

  // Closing before the timer fires suppresses exited and done; closed still comes. A second call
  // does nothing.
  void close() override {
    if (!uv_is_closing(reinterpret_cast<uv_handle_t*>(&timer_)))
      uv_close(reinterpret_cast<uv_handle_t*>(&timer_), on_close);
  }

 private:
  static void on_timer(uv_timer_t* timer) {
    auto* script = static_cast<RecordedScript*>(timer->data);
    if (script->events_.exited) script->events_.exited();
    if (script->events_.done) {
      script->events_.done(script->result_.returncode, std::move(script->result_.output),
                           std::move(script->result_.error_output));
    }
    script->close();
  }

  static void on_close(uv_handle_t* handle) {
    auto* script = static_cast<RecordedScript*>(handle->data);
    auto last = std::move(script->keep_alive_);  // may end this object when it goes
    // The callbacks may hold the owner of this script, so clearing events_ breaks the cycle. The
    // local copy also survives the end of this object.
    LoopScriptEvents events = std::move(script->events_);
    script->events_ = {};
    if (events.closed) events.closed();
  }

  ScriptResult result_;
  LoopScriptEvents events_;
  uv_timer_t timer_{};
  std::shared_ptr<RecordedScript> keep_alive_;
};
}  // namespace

// The result is copied, so one id can be launched repeatedly.
ScriptResult RecordingLauncher::record(const ScriptLaunch& launch) {
  std::lock_guard<std::mutex> lock(mutex_);
  launches_.push_back(launch);
  const auto found = results_.find(launch.script_id);
  return found == results_.end() ? ScriptResult{} : found->second;
}

// The lock is already released when on_start runs, so it may use this launcher.
ScriptResult RecordingLauncher::run(const ScriptLaunch& launch, const std::function<void()>& on_start) {
  ScriptResult result = record(launch);
  if (on_start) on_start();
  return result;
}

std::shared_ptr<LoopScript> RecordingLauncher::start(uv_loop_t* loop, const ScriptLaunch& launch,
                                                     LoopScriptEvents events) {
  auto script = std::make_shared<RecordedScript>(record(launch), std::move(events));
  script->start(loop);
  return script;
}

void RecordingLauncher::set_result(const std::string& script_id, ScriptResult result) {
  std::lock_guard<std::mutex> lock(mutex_);
  results_.insert_or_assign(script_id, std::move(result));
}

std::vector<ScriptLaunch> RecordingLauncher::launches() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return launches_;
}

std::vector<std::string> RecordingLauncher::script_ids() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& launch : launches_) ids.push_back(launch.script_id);
  return ids;
}

}  // namespace dorv::runners
