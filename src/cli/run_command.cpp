#include "cli/run_command.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "analysis/evaluator.hpp"
#include "analysis/run_function.hpp"
#include "cli/optional_int_arg.hpp"
#include "cli/progress_display.hpp"
#include "core/errors.hpp"

namespace dorv::cli {

Run::Run(CLI::App* sub, const std::string& backend, std::ostream& out) : Command(sub), backend_(backend), out_(out) {
  sub->add_option("-r,--root", root_, "Path or ID of the root Container.");
  sub->add_option("--scripts", scripts_, "List of scripts to run. Exclude for all.");
  sub->add_flag("--ignore-errors", ignore_errors_, "Ignore exceptions, continuing evaluation.");
  sub->add_flag("--verbose", verbose_, "Print evaluation information.");
  sub->add_flag("--dry-run", dry_run_, "Print the evaluation plan and run no script.");
  sub->add_flag("--this-container-only", this_container_only_,
                "Run only the root Container's own scripts, none of its subtrees.");
  executor_ = backend_;
  std::string executors = backend_;
  for (const auto& name : analysis::registered_backends()) {
    if (name != backend_ && analysis::evaluator(name).per_run()) executors += ", " + name;
  }
  sub->add_option("--executor", executor_, "Where the scripts run: " + executors + " (default " + backend_ + ").");
  // The back-end's own options, as its registry entry declares them, and
  // those of the back-ends any run may choose.
  for (const auto& name : analysis::registered_backends()) {
    const analysis::Evaluator& evaluator = analysis::evaluator(name);
    if (name != backend_ && !evaluator.per_run()) continue;
    for (const auto& option : evaluator.options()) {
      Given& given = given_[option.key];
      given.backend = name;
      if (option.kind == analysis::EvaluatorOption::Kind::flag) {
        given.option = sub->add_flag(option.flags, given.flag, option.help);
      } else if (option.kind == analysis::EvaluatorOption::Kind::text) {
        given.option = sub->add_option(option.flags, given.values, option.help)->expected(1);
      } else {
        given.option = sub->add_option(option.flags, given.values, option.help)->expected(0, 1);
      }
    }
  }
}

std::optional<std::optional<std::string>> Run::optional_value(const CLI::Option* option,
                                                              const std::vector<std::string>& values) const {
  if (option == nullptr || option->count() == 0) return std::nullopt;
  // CLI11 records an option given without a value as one empty value.
  if (values.empty() || values.back().empty()) return std::optional<std::string>();
  return std::optional<std::string>(values.back());
}

std::string Run::root() const { return store::absolute_root(root_); }

core::Json Run::run_options() const {
  const analysis::Evaluator& evaluator = analysis::evaluator(executor_);
  for (const auto& [key, given] : given_) {
    if (given.option->count() > 0 && given.backend != executor_) {
      throw core::DorvError(given.option->get_name() + " is an option of --executor " + given.backend + ", not of " +
                            executor_ + ".");
    }
  }
  core::Json options = core::Json::object();
  for (const auto& key : evaluator.keywords()) {
    if (key == "scripts") {
      options[key] = scripts_.empty() ? core::Json(nullptr) : core::parse_json(scripts_, "--scripts");
    } else if (key == "ignore_errors") {
      options[key] = ignore_errors_;
    } else if (key == "verbose") {
      options[key] = verbose_;
    } else {
      for (const auto& option : evaluator.options()) {
        if (option.key == key) options[key] = option_value(option);
      }
    }
  }
  return options;
}

core::Json Run::option_value(const analysis::EvaluatorOption& option) const {
  const Given& given = given_.at(option.key);
  switch (option.kind) {
    case analysis::EvaluatorOption::Kind::flag: return given.flag;
    case analysis::EvaluatorOption::Kind::optional_int:
      return parse_optional_int_arg(optional_value(given.option, given.values));
    case analysis::EvaluatorOption::Kind::optional_count: {
      const auto value = optional_value(given.option, given.values);
      return !value ? core::Json(nullptr) : core::Json(*value ? parse_int(**value) : option.bare_value);
    }
    case analysis::EvaluatorOption::Kind::text:
      return given.option->count() == 0 || given.values.empty() ? core::Json(nullptr) : core::Json(given.values.back());
  }
  return nullptr;
}

void Run::run() {
  const core::Json options = run_options();
  const std::string root_id = root();
  if (dry_run_) {
    write_plan(analysis::project_plan(root_id, options["scripts"]), out_);
    return;
  }
  analysis::RunSettings settings;
  settings.backend = executor_;
  settings.this_container_only = this_container_only_;
  // Never drawn when standard error is captured (the desktop reads it) or holds log lines.
  std::unique_ptr<ProgressDisplay> progress;
  if (!verbose_ && is_terminal(stderr)) {
    const std::string unit(analysis::evaluator(executor_).progress_unit());
    progress = std::make_unique<ProgressDisplay>(stderr, unit, unit != "Scripts");
    settings.events = progress->events();
    settings.planned_scripts = [&progress](std::size_t total) { progress->set_total(total); };
  }
  analysis::run(root_id, options, settings);
}

void write_plan(const std::vector<analysis::PlannedContainer>& plan, std::ostream& out) {
  out << "Evaluation plan: " << plan.size() << " Container" << (plan.size() == 1 ? "" : "s") << ", "
      << analysis::planned_script_count(plan) << " script" << (analysis::planned_script_count(plan) == 1 ? "" : "s")
      << ", in finishing order\n";
  for (const auto& container : plan) {
    out << container.id << "\n";
    for (const auto& group : container.groups) {
      out << "  priority " << group.priority.dump() << "\n";
      for (const auto& script : group.script_ids) out << "    " << script << "\n";
    }
  }
  out.flush();
}

}  // namespace dorv::cli
