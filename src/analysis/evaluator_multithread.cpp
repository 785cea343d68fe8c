// The thread-pool back-end: subtrees in turn on the calling thread, or on a
// pool of worker threads.
#include "analysis/bind_run_settings.hpp"
#include "analysis/evaluator.hpp"
#include "analysis/local_runners.hpp"
#include "runners/local_process_launcher.hpp"
#include "runners/options.hpp"
#include "runners/warm_process_launcher.hpp"

namespace dorv::analysis {

namespace {
class MultithreadEvaluator final : public Evaluator {
 public:
  std::string_view name() const override { return "multithread"; }

  const std::vector<std::string>& keywords() const override {
    return runners::runner_multithread::multithread_keywords();
  }

  const std::vector<EvaluatorOption>& options() const override {
    // A function-local static: the option table is turned into EvaluatorOption entries once, and
    // callers may keep the reference.
    static const std::vector<EvaluatorOption> options =
        runners::option_infos(runners::runner_multithread::multithread_option_table());
    return options;
  }

  std::unique_ptr<BackendOptions> default_options() const override {
    return backend_options(runners::runner_multithread::MultithreadOptions{});
  }

  std::unique_ptr<BackendOptions> keyword_options(const core::Json& options) const override {
    // The name given here is the one a TypeError about an unknown key shows, so it should stay in
    // step with the runner method called in evaluate().
    runners::check_kwargs(options, "eval_tree", keywords());
    return backend_options(runners::runner_multithread::multithread_options(options));
  }

  void evaluate(std::shared_ptr<const store::LocalDB> db, const std::string& root, const runners::RunOptions& options,
                const BackendOptions& backend, const RunSettings& settings) const override {
    // A reference into `backend`, which the caller owns and must keep alive until eval_tree
    // returns.
    const auto& own = options_of<runners::runner_multithread::MultithreadOptions>(backend, "multithread");
    // The runner takes over this function's share of the database; `db` is empty after this line
    // and must not be used below it.
    LocalRunnerMultithread runner(std::move(db));
    // Launchers for blocking worker threads, unlike the event-loop pair of the async back-end.
    // Settings are bound before eval_tree so that they hold from the first script.
    bind_run_settings<runners::LocalProcessLauncher, runners::WarmProcessLauncher>(runner, root, options, settings);
    runner.eval_tree(root, options, own);
  }
};
}  // namespace

const Evaluator& multithread_evaluator() {
  static const MultithreadEvaluator entry;
  return entry;
}

}  // namespace dorv::analysis
