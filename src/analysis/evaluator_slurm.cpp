// The Slurm back-end: the tree as batch jobs on a Slurm cluster, each job
// running `dorv run` on a subtree or on one Container's own scripts.
#include "analysis/bind_run_settings.hpp"
#include "analysis/evaluator.hpp"
#include "analysis/local_hooks.hpp"
#include "runners/options.hpp"
#include "runners/runner_slurm.hpp"

namespace dorv::analysis {

namespace {
namespace rs = runners::runner_slurm;

class SlurmEvaluator final : public Evaluator {
 public:
  std::string_view name() const override { return "slurm"; }
  // Together with records_in_jobs() this sets Slurm apart from the local back-ends, which keep the
  // defaults: it can be picked for one run, and that run takes no lock, since the jobs it waits
  // for need it.
  bool per_run() const override { return true; }
  bool records_in_jobs() const override { return true; }
  std::string_view progress_unit() const override { return "Jobs"; }

  const std::vector<std::string>& keywords() const override { return rs::slurm_keywords(); }

  const std::vector<EvaluatorOption>& options() const override {
    static const std::vector<EvaluatorOption> options = runners::option_infos(rs::slurm_option_table());
    return options;
  }

  std::unique_ptr<BackendOptions> default_options() const override { return backend_options(rs::SlurmOptions{}); }

  std::unique_ptr<BackendOptions> keyword_options(const core::Json& options) const override {
    // Named `run` rather than after a runner method, so a TypeError about an unknown key speaks of
    // `run`.
    runners::check_kwargs(options, "run", keywords());
    return backend_options(rs::slurm_options(options));
  }

  void evaluate(std::shared_ptr<const store::LocalDB> db, const std::string& root, const runners::RunOptions& options,
                const BackendOptions& backend, const RunSettings& settings) const override {
    const auto& own = options_of<rs::SlurmOptions>(backend, "slurm");
    runners::Hooks hooks;
    // There is no LocalRunner here to register the local hooks, so they are set by hand. `db` is
    // copied, not moved, because the second hook needs it too.
    hooks.get_container = local_get_container(db);
    hooks.get_script_info = local_get_script_info(db);
    const rs::JobSettings jobs = job_settings(settings);
    // The total for the progress line counts planned jobs, not scripts, and is worked out just
    // when a callback wants it. The plan gets the same hooks, options and job settings as the
    // runner below, so that both describe the same jobs.
    if (settings.planned_scripts) settings.planned_scripts(rs::Runner::plan(root, hooks, options, own, jobs).size());
    rs::Runner runner(hooks, runners::slurm::default_client(), jobs);
    // Set before eval_tree, so that events of the first jobs are not missed.
    runner.set_job_events(settings.events);
    runner.eval_tree(root, options, own);
  }
};
}  // namespace

const Evaluator& slurm_evaluator() {
  static const SlurmEvaluator entry;
  return entry;
}

}  // namespace dorv::analysis
