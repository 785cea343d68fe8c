// The thread-pool back-end: subtrees in turn on the calling thread, or on a
// pool of worker threads.
#include "analysis/evaluation_plan.hpp"
#include "analysis/evaluator.hpp"
#include "analysis/local_runners.hpp"
#include "runners/options.hpp"

namespace dorv::analysis {

namespace {
const char* const caution = " CAUTION: May lock system, can not force quit.";

class MultithreadEvaluator final : public Evaluator {
 public:
  Backend backend() const override { return Backend::multithread; }

  const std::vector<std::string>& keywords() const override {
    static const std::vector<std::string> keys = {"scripts",      "ignore_errors", "multithread",
                                                  "asynchronous", "multiprocess",  "verbose"};
    return keys;
  }

  const std::vector<EvaluatorOption>& options() const override {
    static const std::vector<EvaluatorOption> options = {
        {"multithread", "--multithread", std::string("Execute tree using multiple threads.") + caution,
         EvaluatorOption::Kind::optional_int},
        {"asynchronous", "--async", std::string("Execute tree asynchronously.") + caution,
         EvaluatorOption::Kind::flag},
        {"multiprocess", "--multiprocess", std::string("Execute tree using multiple processes.") + caution,
         EvaluatorOption::Kind::optional_int},
    };
    return options;
  }

  void evaluate(std::shared_ptr<const store::LocalDB> db, const std::string& root, const core::Json& options,
                const RunSettings& settings) const override {
    LocalRunnerMultithread runner(std::move(db));
    runner.set_script_events(settings.events);
    if (settings.planned_scripts) {
      settings.planned_scripts(planned_script_count(
          evaluation_plan(root, runner.hooks(), runners::get_kwarg("scripts", options, nullptr))));
    }
    runner.eval_tree(root, options);
  }
};
}  // namespace

const Evaluator& multithread_evaluator() {
  static const MultithreadEvaluator entry;
  return entry;
}

}  // namespace dorv::analysis
