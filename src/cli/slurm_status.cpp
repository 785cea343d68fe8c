/*
 * Joins the saved record of a Slurm run with the job states the client reports now, then prints,
 * serializes or cancels from the result. slurm_run_status is the common start: it fills a
 * SlurmRunStatus in which job k and state k belong together, and the other functions pair them by
 * that index, so the two lists must stay equally long. The text and JSON forms take their totals
 * from the same state_counts and therefore agree.
 */
#include "cli/slurm_status.hpp"

#include <map>

#include "store/local.hpp"

namespace dorv::cli {

namespace sl = runners::slurm;

SlurmRunStatus slurm_run_status(const std::string& root, const std::string& run, sl::Client& client) {
  SlurmRunStatus status;
  status.record = sl::read_record(store::absolute_root(root), run);
  std::vector<std::string> ids;
  for (const auto& job : status.record.jobs) ids.push_back(job.id);
  // One request covers the whole run, instead of one for each job.
  const std::map<std::string, sl::JobState> live = client.states(ids);
  // The job's entry in the record goes in beside the live answers, and states are pushed in the
  // order of the jobs, which keeps the shared index right.
  for (const auto& job : status.record.jobs) status.states.push_back(sl::known_state(status.record, job, live));
  return status;
}

namespace {

// Jobs by what the summary line says of them: completed, running, pending, failed or cancelled.
std::map<std::string, std::size_t> state_counts(const SlurmRunStatus& status) {
  // Each job adds to exactly one group, so the groups sum to the number of jobs. A group without
  // jobs has no entry in the map.
  std::map<std::string, std::size_t> counts;
  for (const auto& state : status.states) {
    if (state.state == "COMPLETED") ++counts["completed"];
    else if (state.state == "RUNNING" || state.state == "COMPLETING" || state.state == "CONFIGURING")
      ++counts["running"];
    else if (state.state == "PENDING") ++counts["pending"];
    else ++counts["failed or cancelled"];
  }
  return counts;
}

}  // namespace

core::Json slurm_run_status_json(const SlurmRunStatus& status) {
  // Not const, because operator[] below inserts a zero for a group that has no entry; at() would
  // throw for it.
  std::map<std::string, std::size_t> counts = state_counts(status);
  core::Json jobs = core::Json::array();
  for (std::size_t k = 0; k < status.record.jobs.size(); ++k) {
    const auto& job = status.record.jobs[k];
    jobs.push_back({{"id", job.id},
                    {"name", job.name},
                    {"kind", job.kind},
                    {"containers", job.containers},
                    {"scripts", job.scripts},
                    {"after", job.after},
                    {"state", status.states[k].state},
                    {"reason", status.states[k].reason}});
  }
  return {{"run", status.record.run},
          {"root", status.record.root},
          {"created", status.record.created},
          {"counts",
           {{"completed", counts["completed"]},
            {"running", counts["running"]},
            {"pending", counts["pending"]},
            {"failed_or_cancelled", counts["failed or cancelled"]}}},
          {"jobs", std::move(jobs)}};
}

void write_slurm_run_status(const SlurmRunStatus& status, std::ostream& out) {
  std::map<std::string, std::size_t> counts = state_counts(status);
  const std::size_t jobs = status.record.jobs.size();
  out << "Run " << status.record.run << ": " << jobs << " job" << (jobs == 1 ? "" : "s");
  // The list fixes the order of the groups, which the map would otherwise sort by name, and groups
  // at zero are printed too.
  for (const char* key : {"completed", "running", "pending", "failed or cancelled"})
    out << ", " << counts[key] << " " << key;
  out << "\n";
  for (std::size_t k = 0; k < jobs; ++k) {
    const auto& job = status.record.jobs[k];
    const auto& state = status.states[k];
    std::string shown = state.state;
    // A pending job with reason Resources shows as "PENDING (Resources)"; an empty reason or the
    // text None adds nothing.
    if (state.state != "COMPLETED" && state.state != "RUNNING" && !state.reason.empty() && state.reason != "None") {
      shown += " (" + state.reason + ")";
    }
    out << "  " << job.id << "  " << shown << "  " << job.name << "\n";
  }
  out.flush();
}

std::vector<std::string> cancel_slurm_run(const std::string& root, const std::string& run, sl::Client& client,
                                          std::string* run_id) {
  const SlurmRunStatus status = slurm_run_status(root, run, client);
  // Set before the cancel request, so the caller knows which run was meant even if that request
  // throws, also when `run` was empty.
  if (run_id) *run_id = status.record.run;
  std::vector<std::string> open;
  for (std::size_t k = 0; k < status.states.size(); ++k) {
    const std::string& state = status.states[k].state;
    // Jobs in state UNKNOWN are left out of both the request and the returned ids.
    if (!sl::finished_state(state) && state != "UNKNOWN") open.push_back(status.record.jobs[k].id);
  }
  client.cancel(open);
  return open;
}

}  // namespace dorv::cli
