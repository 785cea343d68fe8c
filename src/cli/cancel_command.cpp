/*
 * Hands the root and the optional run id to cancel_slurm_run() and prints which run was meant and
 * how many jobs were cancelled.
 */
#include "cli/cancel_command.hpp"

#include "cli/slurm_status.hpp"

namespace dorv::cli {

CancelCommand::CancelCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("-r,--root", root_, "Path of the project root the run was started on.");
  sub->add_option("--run", run_, "The Slurm run's id; without one, the latest run.");
  json_.declare(sub, "Print the run and the jobs cancelled as one JSON document.");
}

void CancelCommand::run() {
  std::string id;
  // The id comes back through the last argument, since run_ is empty when the latest run is meant.
  const std::vector<std::string> jobs = cancel_slurm_run(root_, run_, *runners::slurm::default_client(), &id);
  if (json_) return write_json_report(out_, {{"run", id}, {"cancelled", jobs}});
  const std::size_t cancelled = jobs.size();
  out_ << "Cancelled " << cancelled << " Slurm job" << (cancelled == 1 ? "" : "s") << " of run " << id << ".\n";
  out_.flush();
}

}  // namespace dorv::cli
