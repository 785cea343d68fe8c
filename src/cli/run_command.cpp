#include "cli/run_command.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "analysis/run_function.hpp"
#include "cli/optional_int_arg.hpp"
#include "cli/progress_display.hpp"

namespace dorv::cli {

namespace {
const char* const caution = " CAUTION: May lock system, can not force quit.";
}

Run::Run(CLI::App* sub, Backend backend, std::ostream& out) : Command(sub), backend_(backend), out_(out) {
  sub->add_option("-r,--root", root_, "Path or ID of the root Container.");
  sub->add_option("--scripts", scripts_, "List of scripts to run. Exclude for all.");
  sub->add_flag("--ignore-errors", ignore_errors_, "Ignore exceptions, continuing evaluation.");
  sub->add_flag("--verbose", verbose_, "Print evaluation information.");
  sub->add_flag("--dry-run", dry_run_, "Print the evaluation plan and run no script.");
  if (backend_ == Backend::async) {
    tasks_option_ = sub->add_option("-t,--tasks", tasks_,
                                    "Limit the number of concurrent tasks. If flag is not provided no limit is used. "
                                    "If flag is provided but no value is given, default values is 16.")
                        ->expected(0, 1);
  } else {
    multithread_option_ =
        sub->add_option("--multithread", multithread_, std::string("Execute tree using multiple threads.") + caution)
            ->expected(0, 1);
    sub->add_flag("--async", asynchronous_, std::string("Execute tree asynchronously.") + caution);
    multiprocess_option_ =
        sub->add_option("--multiprocess", multiprocess_, std::string("Execute tree using multiple processes.") + caution)
            ->expected(0, 1);
  }
}

std::optional<std::optional<std::string>> Run::optional_value(const CLI::Option* option,
                                                              const std::vector<std::string>& values) const {
  if (option == nullptr || option->count() == 0) return std::nullopt;
  // CLI11 records an option given without a value as one empty value.
  if (values.empty() || values.back().empty()) return std::optional<std::string>();
  return std::optional<std::string>(values.back());
}

std::string Run::root() const { return std::filesystem::absolute(std::filesystem::path(root_)).string(); }

core::Json Run::run_options() const {
  core::Json options = core::Json::object();
  options["scripts"] = scripts_.empty() ? core::Json(nullptr) : core::parse_json(scripts_, "--scripts");
  if (backend_ == Backend::async) {
    const auto tasks = optional_value(tasks_option_, tasks_);
    options["tasks"] = !tasks ? core::Json(nullptr) : core::Json(*tasks ? parse_int(**tasks) : default_tasks);
    options["ignore_errors"] = ignore_errors_;
    options["verbose"] = verbose_;
  } else {
    options["ignore_errors"] = ignore_errors_;
    options["multithread"] = parse_optional_int_arg(optional_value(multithread_option_, multithread_));
    options["asynchronous"] = asynchronous_;
    options["multiprocess"] = parse_optional_int_arg(optional_value(multiprocess_option_, multiprocess_));
    options["verbose"] = verbose_;
  }
  return options;
}

void Run::run() {
  const core::Json options = run_options();
  const std::string root_id = root();
  if (dry_run_) {
    write_plan(analysis::project_plan(root_id, options["scripts"]), out_);
    return;
  }
  analysis::RunSettings settings;
  settings.backend = backend_;
  // Never drawn when standard error is captured (the desktop reads it) or holds log lines.
  std::unique_ptr<ProgressDisplay> progress;
  if (!verbose_ && is_terminal(stderr)) {
    progress = std::make_unique<ProgressDisplay>(stderr);
    settings.events = progress->events();
    settings.planned_scripts = [&progress](std::size_t total) { progress->set_total(total); };
  }
  analysis::run(root_id, options, settings);
}

void write_plan(const std::vector<analysis::PlannedContainer>& plan, std::ostream& out) {
  out << "Evaluation plan: " << plan.size() << " Container" << (plan.size() == 1 ? "" : "s") << ", "
      << analysis::planned_script_count(plan) << " script"
      << (analysis::planned_script_count(plan) == 1 ? "" : "s") << ", in finishing order\n";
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
