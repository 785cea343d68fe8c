/*
 * Reports which Containers are out of date, or with --run the jobs of a Slurm run. For the first,
 * out_of_date loads the project while a second thread reads the status inputs, compares the two
 * and keeps the entries worth showing; run() then prints them as text or JSON and turns a
 * non-empty list into exit status 1. The two writers dereference the reason of each entry, so they
 * rely on the filtering done in out_of_date.
 */
#include "cli/status_command.hpp"

#include <future>
#include <memory>

#include "analysis/unreadable_status.hpp"
#include "cli/json_report.hpp"
#include "cli/scripts_option.hpp"
#include "cli/slurm_status.hpp"
#include "core/errors.hpp"
#include "core/terminal_text.hpp"
#include "store/local.hpp"

namespace dorv::cli {

StatusCommand::StatusCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("-r,--root", root_, "Path or ID of the root Container.");
  sub->add_option("--scripts", scripts_, "List of scripts to consider, as for run. Exclude for all.");
  sub->add_flag("--json", json_, "Print the list as one JSON document (with --run, the jobs).");
  // The value may be missing, so run_ is empty both without --run and with a bare --run. The
  // option is kept so that run() can tell the two apart by its count.
  run_option_ = sub->add_option("--run", run_, "Show the jobs of a Slurm run instead (the latest without an id).")
                    ->expected(0, 1)
                    ->type_name("[ID]");
  sub->footer(
      "Exit status (without --run): 0 when every Container is up to date, 1 when run --changed would run "
      "something or a project file cannot be read (each such file is listed; the rest of the status is still "
      "computed). Errors also exit with 1, after a message on standard error.");
}

std::vector<analysis::ContainerStatus> StatusCommand::out_of_date() const {
  // The reading task below captures this string by value, so it does not depend on the lifetime of
  // a local variable.
  const std::string root_id = store::absolute_root(root_);
  // The state and the files are read while the project loads.
  auto reading = std::async(std::launch::async, [root_id] { return analysis::read_status_inputs(root_id); });
  // A file that cannot be read is a reason in the list, not the end of it.
  auto db = std::make_shared<const store::LocalDB>(root_id, store::UnreadableFiles::report);
  // Left unset without --scripts, which means no filter. Once emplaced it is a filter even with no
  // entries, so the text [] differs from leaving the option out.
  runners::ScriptSelection selection;
  if (!scripts_.empty()) {
    selection.emplace();
    for (const auto& path : parse_scripts_option(scripts_)) {
      if (!path.is_string()) throw core::TypeError("--scripts must list script paths, not " + path.dump());
      // Paths go through the database's own parser, so that they are compared in the form the
      // project uses.
      selection->push_back(db->parse_path(path.get<std::string>()));
    }
  }
  // Waits for the reading thread and rethrows here whatever it threw. If loading the project
  // throws first, the future's destructor still waits for the thread.
  analysis::StatusInputs inputs = reading.get();
  std::vector<analysis::ContainerStatus> statuses = analysis::changed_status(db, root_id, inputs, selection);
  // A file that cannot be read is shown where it lies, scripts or not: the
  // Container's scripts may be what cannot be read.
  std::erase_if(statuses, [](const analysis::ContainerStatus& s) {
    // Drops entries without a reason, so each one returned has a reason to dereference.
    return !s.reason || (s.scripts.empty() && s.reason->kind != analysis::cannot_be_read);
  });
  return statuses;
}

void StatusCommand::run() {
  // This branch returns before the check at the end, so the state of the jobs does not change the
  // exit status: a run with failed jobs still ends normally.
  if (run_option_->count() > 0) {
    const SlurmRunStatus status = slurm_run_status(root_, run_, *runners::slurm::default_client());
    if (json_) return write_json_report(out_, slurm_run_status_json(status));
    write_slurm_run_status(status, out_);
    out_.flush();
    return;
  }
  const auto statuses = out_of_date();
  if (json_) {
    out_ << status_json(statuses).dump(4) << "\n";
  } else {
    write_status_text(statuses, out_);
  }
  // Flushed before the throw below, so the list is written out before the command ends with status
  // 1.
  out_.flush();
  // For shell scripts: `dorv status -r ROOT || dorv run -r ROOT --changed`.
  if (!statuses.empty()) throw ExitStatus(1);
}

void write_status_text(const std::vector<analysis::ContainerStatus>& statuses, std::ostream& out) {
  if (statuses.empty()) {
    out << "Every Container is up to date: dorv run --changed would run nothing.\n";
    return;
  }
  for (const auto& status : statuses) {
    // Control characters in a path are escaped, since a newline in a folder name would otherwise
    // split the entry over two lines.
    out << core::escape_controls(status.relative.empty() ? "." : status.relative) << ": " << status.reason->kind;
    if (!status.reason->path.empty()) out << ": " << core::escape_controls(status.reason->path);
    out << "\n";
  }
}

core::Json status_json(const std::vector<analysis::ContainerStatus>& statuses) {
  core::Json list = core::Json::array();
  for (const auto& status : statuses) {
    // The root keeps its empty relative path here, where the text form shows a dot, and paths are
    // not passed through escape_controls because JSON has its own escapes.
    list.push_back({{"container", status.id},
                    {"path", status.relative},
                    {"reason", status.reason->kind},
                    {"file", status.reason->path}});
  }
  return core::Json{{"out_of_date", std::move(list)}};
}

}  // namespace dorv::cli
