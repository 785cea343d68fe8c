#pragma once
// How RunSettings reach an evaluator, one binding for every back-end so
// none can leave a piece out. Scripts run in this process's children: the
// scope (this_container_only), the observers, the launcher (warm or plain),
// the run control's hooks around it, and the planned script count. Scripts
// run in batch jobs: what the jobs take of them.
#include <memory>
#include <string>

#include "analysis/evaluation_plan.hpp"
#include "analysis/local_hooks.hpp"
#include "analysis/run_control.hpp"
#include "analysis/run_settings.hpp"
#include "core/paths.hpp"
#include "runners/run_options.hpp"
#include "runners/runner_slurm.hpp"

namespace dorv::analysis {

// Binds `settings` into `runner` (before it evaluates `root` with
// `options`). `Launcher` starts a fresh `python` per script, `WarmLauncher`
// forks one from the script server (`settings.warm`). Without a control or
// warm start the runner keeps its own launcher, as it always has.
template <class Launcher, class WarmLauncher, class Runner>
void bind_run_settings(Runner& runner, const std::string& root, const runners::RunOptions& options,
                       const RunSettings& settings) {
  if (settings.this_container_only) {
    runner.hooks().get_container = without_children_of(root, runner.hooks().get_container);
  }
  runner.set_script_events(settings.events);
  // The launcher kind the runner takes (a thread's or a loop's).
  using Pointer = decltype(controlled_launcher(std::shared_ptr<Launcher>(), settings.control));
  Pointer launcher;
  if (settings.warm) {
    launcher = std::make_shared<WarmLauncher>(*settings.warm);
  } else if (settings.control) {
    launcher = std::make_shared<Launcher>();
  }
  if (settings.control) {
    control_hooks(runner.hooks(), settings.control);
    launcher = controlled_launcher(launcher, settings.control);
  }
  if (launcher) runner.set_launcher(launcher);
  if (settings.planned_scripts) {
    settings.planned_scripts(planned_script_count(evaluation_plan(root, runner.hooks(), options.scripts)));
  }
}

// The settings as batch jobs take them (the observers and the planned count
// are the caller's, who watches the jobs): the scope and a warm start go on
// to each job's `dorv run`; the control chooses which Containers the jobs
// run and sees no script of its own, since the jobs record their own runs.
inline runners::runner_slurm::JobSettings job_settings(const RunSettings& settings) {
  runners::runner_slurm::JobSettings jobs;
  jobs.this_container_only = settings.this_container_only;
  if (settings.warm) jobs.run_args = runners::warm_arguments(*settings.warm);
  if (settings.control) {
    jobs.runs = [control = settings.control](const std::string& id) {
      return control->runs(core::normalize_lexically(id, core::host_os()));
    };
  }
  return jobs;
}

}  // namespace dorv::analysis
