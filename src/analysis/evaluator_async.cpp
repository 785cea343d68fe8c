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
    // The table is converted on the first call and kept, so the returned reference stays valid for
    // later callers.
    static const std::vector<EvaluatorOption> options =
        runners::option_infos(runners::runner_async::async_option_table());
    return options;
  }

  std::unique_ptr<BackendOptions> default_options() const override {
    return backend_options(runners::runner_async::AsyncOptions{});
  }

  std::unique_ptr<BackendOptions> keyword_options(const core::Json& options) const override {
    // Checked before the read, so an unknown key ends in a TypeError that names `eval_tree_sync`,
    // the method evaluate() ends in.
    runners::check_kwargs(options, "eval_tree_sync", keywords());
    return backend_options(runners::runner_async::async_options(options));
  }

  void evaluate(std::shared_ptr<const store::LocalDB> db, const std::string& root, const runners::RunOptions& options,
                const BackendOptions& backend, const RunSettings& settings) const override {
    // Read before the runner exists: options of another back-end end in TypeError before any
    // script can start.
    const auto& own = options_of<runners::runner_async::AsyncOptions>(backend, "async");
    LocalRunner runner(std::move(db));
    // The launcher types are what ties this back-end to the event loop; the thread-pool back-end
    // passes its own pair to the same template. It comes before eval_tree_sync, which starts the
    // evaluation.
    bind_run_settings<runners::UvProcessLauncher, runners::WarmLoopLauncher>(runner, root, options, settings);
    runner.eval_tree_sync(root, options, own);
  }
};
}  // namespace

const Evaluator& async_evaluator() {
  // Built on first use and shared from then on; it holds no data, so runs leave nothing behind in
  // it.
  static const AsyncEvaluator entry;
  return entry;
}

}  // namespace dorv::analysis
