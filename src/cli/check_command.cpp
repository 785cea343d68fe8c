/*
 * Runs the project check and prints its report as text or as one JSON document. Both forms end
 * alike: the output is written first, then ExitStatus(1) is thrown if there is any problem. run()
 * returns nothing, so the exception is what carries the status out.
 */
#include "cli/check_command.hpp"

#include "analysis/project_check.hpp"
#include "cli/command.hpp"
#include "cli/scripts_option.hpp"
#include "core/json.hpp"
#include "core/terminal_text.hpp"
#include "format/stored_paths.hpp"
#include "store/local.hpp"

namespace dorv::cli {

// Control characters are escaped because a path may hold a line break, which would split one
// problem over several lines.
void write_problems(const std::vector<analysis::Problem>& problems, std::ostream& out) {
  for (const auto& problem : problems) {
    out << core::escape_controls(problem.path) << ": " << core::escape_controls(problem.message) << "\n";
  }
}

// Paths and messages go in without the escaping of write_problems(), so a reader of the JSON gets
// the exact texts.
core::Json check_json(const analysis::CheckReport& report) {
  core::Json problems = core::Json::array();
  for (const auto& problem : report.problems)
    problems.push_back({{"path", problem.path}, {"message", problem.message}});
  return {{"problems", std::move(problems)},
          {"containers", report.containers},
          {"assets", report.assets},
          {"scripts", report.scripts}};
}

CheckCommand::CheckCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("-r,--root", root_, "Path of the root Container.");
  sub->add_option("--scripts", scripts_, "Scripts a run would be given (a path or a JSON list); each must exist.");
  json_.declare(sub, "Print the problems and counts as one JSON document (exit status as without).");
}

void CheckCommand::run() {
  // The option's text is parsed before the project is looked at, so an error in parsing it ends
  // the command without a check.
  const core::Json scripts = parse_scripts_option(scripts_);
  const analysis::CheckReport report =
      analysis::check_project(format::normalize_path(store::absolute_root(root_)), scripts);
  if (json_) {
    write_json_report(out_, check_json(report));
    if (!report.problems.empty()) throw ExitStatus(1);
    return;
  }
  write_problems(report.problems, out_);
  if (!report.problems.empty()) {
    out_ << report.problems.size() << " problem" << (report.problems.size() == 1 ? "" : "s") << " found.\n";
    // Flushed before the throw, so the report is out before the error path takes over.
    out_.flush();
    throw ExitStatus(1);
  }
  out_ << "No problems found: " << report.containers << " Container" << (report.containers == 1 ? "" : "s") << ", "
       << report.assets << " Asset" << (report.assets == 1 ? "" : "s") << ", " << report.scripts << " script"
       << (report.scripts == 1 ? "" : "s") << ".\n";
  out_.flush();
}

}  // namespace dorv::cli
