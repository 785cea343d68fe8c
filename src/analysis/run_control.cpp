#include "analysis/run_control.hpp"

#include <variant>

#include "core/paths.hpp"
#include "runners/before_exit.hpp"
#include "runners/recording_launcher.hpp"
#include "runners/script_failure.hpp"

namespace dorv::analysis {

namespace rn = runners;

// Each original hook is copied into the lambda that replaces it, so the wrapper still reaches the
// old one after the assignment.
void control_hooks(rn::Hooks& hooks, const std::shared_ptr<RunControl>& control) {
  rn::GetContainer get_container = hooks.get_container;
  hooks.get_container = [get_container, control](const std::string& id) -> rn::ContainerSource {
    rn::ContainerSource source = get_container(id);
    // The id is normalized first, so that two spellings of one path get the same answer from the
    // control.
    if (control->runs(core::normalize_lexically(id, core::host_os()))) return source;
    // The source holds either JSON or a built Container; both are brought to JSON so that the
    // script list can be emptied while the other values stay.
    core::Json values = std::holds_alternative<core::Json>(source) ? std::get<core::Json>(std::move(source))
                                                                   : std::get<core::Container>(source).to_json();
    values["scripts"] = core::Json::array();
    return values;
  };
  rn::ScriptError script_error = hooks.script_error;
  hooks.script_error = [script_error, control](const std::exception& error, const std::string& script_id,
                                               const core::Container& container, bool ignore_errors) {
    // Told before the check for a handler, so the control hears of the failure even when the
    // evaluator has none.
    control->failed(script_id, rn::container_id_text(container));
    if (!script_error) return;
    const auto* failure = dynamic_cast<const rn::ScriptFailure*>(&error);
    if (!failure || !control->reports_exit_status()) return script_error(error, script_id, container, ignore_errors);
    // The report of a failure the run goes on after ends with how the script ended,
    // worded as the failure report ends: "returned non-zero exit status N.".
    const std::string cmd_part = "Command '" + failure->cmd() + "' ";
    // With cmd "a.sh", the text "Command 'a.sh' returned non-zero exit status 2." loses its first
    // part, and the output gains the line "The script returned non-zero exit status 2." A text
    // that does not begin that way is kept whole.
    std::string ending = failure->text();
    if (ending.rfind(cmd_part, 0) == 0) ending.erase(0, cmd_part.size());
    std::string output = failure->output();
    if (!output.empty() && output.back() != '\n') output += '\n';
    output += "The script " + ending;
    script_error(rn::ScriptFailure(failure->returncode(), failure->cmd(), std::move(output)), script_id, container,
                 ignore_errors);
  };
}

namespace {

class ControlledLauncher final : public rn::ScriptLauncher {
 public:
  ControlledLauncher(std::shared_ptr<rn::ScriptLauncher> inner, std::shared_ptr<RunControl> control)
      : inner_(std::move(inner)), control_(std::move(control)) {}

  rn::ScriptResult run(const rn::ScriptLaunch& given, const std::function<void()>& on_start) override {
    if (!control_->admit(given)) {
      if (on_start) on_start();
      return {};
    }
    rn::ScriptLaunch launch = given;
    control_->prepare(launch);
    rn::ScriptResult result;
    try {
      result = inner_->run(launch, on_start);
    } catch (const rn::LaunchFailure&) {
      // The evaluation ends with this error and judges no script: this one failed all the same.
      control_->ended(launch, nullptr);
      control_->failed(launch.script_id, launch.container_id);
      throw;
    } catch (...) {
      control_->ended(launch, nullptr);
      throw;
    }
    control_->ended(launch, &result);
    return result;
  }

 private:
  std::shared_ptr<rn::ScriptLauncher> inner_;
  std::shared_ptr<RunControl> control_;
};

class ControlledLoopLauncher final : public rn::LoopScriptLauncher {
 public:
  ControlledLoopLauncher(std::shared_ptr<rn::LoopScriptLauncher> inner, std::shared_ptr<RunControl> control)
      : inner_(std::move(inner)), control_(std::move(control)) {}

  std::shared_ptr<rn::LoopScript> start(uv_loop_t* loop, const rn::ScriptLaunch& given,
                                        rn::LoopScriptEvents events) override {
    // A held-back script ends on the loop's next turn with status 0 and no output.
    if (!control_->admit(given)) return held_->start(loop, given, std::move(events));
    rn::ScriptLaunch launch = given;
    control_->prepare(launch);
    auto done = std::move(events.done);
    const unsigned long stops = rn::stops_requested();
    events.done = [control = control_, launch, done, stops](int returncode, std::string output,
                                                            std::string error_output) {
      rn::ScriptResult result{returncode, std::move(output), std::move(error_output)};
      if (!(returncode < 0 && rn::stops_requested() != stops)) {
        control->ended(launch, &result);
        // This evaluator judges a script by its error output; one that a signal ended failed all the same.
        if (returncode < 0) control->failed(launch.script_id, launch.container_id);
      }
      // Else a stop ended it: it stays unfinished, neither done nor failed.
      if (done) done(result.returncode, std::move(result.output), std::move(result.error_output));
    };
    auto failed = std::move(events.failed);
    events.failed = [control = control_, launch, failed](std::exception_ptr error) {
      // The launcher lost it (its script server died): the evaluation ends, and it failed.
      control->ended(launch, nullptr);
      control->failed(launch.script_id, launch.container_id);
      if (failed) failed(std::move(error));
    };
    try {
      return inner_->start(loop, launch, std::move(events));
    } catch (...) {
      // This evaluator judges only scripts that ran: one that could not start failed here.
      control_->ended(launch, nullptr);
      control_->failed(launch.script_id, launch.container_id);
      throw;
    }
  }

 private:
  std::shared_ptr<rn::LoopScriptLauncher> inner_;
  std::shared_ptr<RunControl> control_;
  std::shared_ptr<rn::RecordingLauncher> held_ = std::make_shared<rn::RecordingLauncher>();
};

}  // namespace

std::shared_ptr<rn::ScriptLauncher> controlled_launcher(std::shared_ptr<rn::ScriptLauncher> inner,
                                                        std::shared_ptr<RunControl> control) {
  return std::make_shared<ControlledLauncher>(std::move(inner), std::move(control));
}

std::shared_ptr<rn::LoopScriptLauncher> controlled_launcher(std::shared_ptr<rn::LoopScriptLauncher> inner,
                                                            std::shared_ptr<RunControl> control) {
  return std::make_shared<ControlledLoopLauncher>(std::move(inner), std::move(control));
}

}  // namespace dorv::analysis
