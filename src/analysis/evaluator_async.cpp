// The concurrent back-end: every subtree at once on an event loop, bounded
// by `tasks`.
#include "analysis/evaluation_plan.hpp"
#include "analysis/evaluator.hpp"
#include "analysis/local_runners.hpp"
#include "runners/options.hpp"

namespace dorv::analysis {

namespace {
class AsyncEvaluator final : public Evaluator {
 public:
  Backend backend() const override { return Backend::async; }

  const std::vector<std::string>& keywords() const override {
    static const std::vector<std::string> keys = {"scripts", "tasks", "ignore_errors", "verbose"};
    return keys;
  }

  const std::vector<EvaluatorOption>& options() const override {
    static const std::vector<EvaluatorOption> options = {
        {"tasks", "-t,--tasks",
         "Limit the number of concurrent tasks. If flag is not provided no limit is used. If flag is provided but no "
         "value is given, default values is 16.",
         EvaluatorOption::Kind::optional_count, 16},
    };
    return options;
  }

  void evaluate(std::shared_ptr<const store::LocalDB> db, const std::string& root, const core::Json& options,
                const RunSettings& settings) const override {
    LocalRunner runner(std::move(db));
    runner.set_script_events(settings.events);
    if (settings.planned_scripts) {
      settings.planned_scripts(planned_script_count(
          evaluation_plan(root, runner.hooks(), runners::get_kwarg("scripts", options, nullptr))));
    }
    runner.eval_tree_sync(root, options);
  }
};
}  // namespace

const Evaluator& async_evaluator() {
  static const AsyncEvaluator entry;
  return entry;
}

}  // namespace dorv::analysis
