// The concurrent back-end: every subtree at once on an event loop, bounded
// by `tasks`.
#include "analysis/bind_run_settings.hpp"
#include "analysis/evaluator.hpp"
#include "analysis/local_runners.hpp"
#include "runners/options.hpp"
#include "runners/uv_process_launcher.hpp"
#include "runners/warm_loop_launcher.hpp"

namespace dorv::analysis {

namespace {
class AsyncEvaluator final : public Evaluator {
 public:
  std::string_view name() const override { return "async"; }

  const std::vector<std::string>& keywords() const override { return runners::runner_async::async_keywords(); }

  const std::vector<EvaluatorOption>& options() const override {
    static const std::vector<EvaluatorOption> options = {
        {"tasks", "-t,--tasks",
         "Limit the number of concurrent tasks. If flag is not provided no limit is used. If flag is provided but no "
         "value is given, default values is 16.",
         EvaluatorOption::Kind::optional_count, 16},
    };
    return options;
  }

  std::unique_ptr<BackendOptions> default_options() const override {
    return backend_options(runners::runner_async::AsyncOptions{});
  }

  std::unique_ptr<BackendOptions> keyword_options(const core::Json& options) const override {
    runners::check_kwargs(options, "eval_tree_sync", keywords());
    return backend_options(runners::runner_async::async_options(options));
  }

  void evaluate(std::shared_ptr<const store::LocalDB> db, const std::string& root, const runners::RunOptions& options,
                const BackendOptions& backend, const RunSettings& settings) const override {
    const auto& own = options_of<runners::runner_async::AsyncOptions>(backend, "async");
    LocalRunner runner(std::move(db));
    bind_run_settings<runners::UvProcessLauncher, runners::WarmLoopLauncher>(runner, root, options, settings);
    runner.eval_tree_sync(root, options, own);
  }
};
}  // namespace

const Evaluator& async_evaluator() {
  static const AsyncEvaluator entry;
  return entry;
}

}  // namespace dorv::analysis
