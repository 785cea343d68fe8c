/*
 * Stores each Slurm run as a folder under .dorv/slurm, with a jobs.json that lists its jobs and
 * per-job files named after the job id. create_run() claims the folder, write_record() fills in
 * jobs.json, and read_record() loads it back, checking the fields that later become file names.
 * known_state() then combines a loaded record with the controller's answer and the exit files. All
 * paths pass through run_folder(), which refuses ids that could lead elsewhere.
 */
#include "runners/slurm_record.hpp"

#include <chrono>
#include <fstream>

#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "core/local_time.hpp"
#include "core/paths.hpp"
#include "core/state_folder.hpp"

namespace dorv::runners::slurm {

namespace fs = std::filesystem;

fs::path runs_folder(const std::string& root) { return core::path_from_utf8(root) / ".dorv" / "slurm"; }

fs::path run_folder(const std::string& root, const std::string& run) {
  // A run id names one folder below the runs folder, never a path elsewhere.
  if (run.empty() || run == "." || run == ".." || run.find_first_of("/\\") != std::string::npos) {
    throw core::DorvError("Invalid Slurm run id '" + run + "'.");
  }
  return runs_folder(root) / core::path_from_utf8(run);
}

// The id is the local time without its "-" and ":" marks and with "T" turned into "-", so a time
// part of T07:08:09 ends the id as -070809.
std::string create_run(const std::string& root) {
  std::string stamp;
  for (char c : core::local_time_text(std::chrono::system_clock::now(), core::DateTimeSeparator::iso_t,
                                      core::SubSeconds::dropped)) {
    if (c == 'T') stamp += '-';
    else if (c != '-' && c != ':') stamp += c;
  }
  fs::create_directories(core::path_from_utf8(root));
  const core::StateFolder state(runs_folder(root).parent_path());
  // Two runs started in the same second get the same stamp. Whenever make_folders() reports false
  // the next number is tried, so the second becomes the stamp with "-2" added.
  for (int n = 1;; ++n) {
    const std::string run = n == 1 ? stamp : stamp + "-" + std::to_string(n);
    if (state.make_folders(run_folder(root, run).lexically_relative(state.path()), true)) return run;
  }
}

// The stamp runs from the largest unit of time to the smallest, so comparing names as text finds
// the later one. Folders without jobs.json are passed over, such as that of a run whose record has
// not been written yet. A missing runs folder sets `error` and yields no entries, which leads to
// the message below instead of a file system exception.
std::string latest_run(const std::string& root) {
  std::string latest;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(runs_folder(root), error)) {
    const std::string name = core::utf8_from_path(entry.path().filename());
    if (fs::exists(entry.path() / "jobs.json") && name > latest) latest = name;
  }
  if (latest.empty()) {
    throw core::DorvError("No Slurm run is recorded in " + core::utf8_from_path(runs_folder(root)) + ".");
  }
  return latest;
}

core::Json record_json(const RunRecord& record) {
  core::Json jobs = core::Json::array();
  for (const auto& job : record.jobs) {
    core::Json entry = {{"id", job.id},           {"name", job.name},
                        {"kind", job.kind},       {"containers", job.containers},
                        {"scripts", job.scripts}, {"after", job.after}};
    // Left out while unknown; read_record() then leaves the state empty, and known_state() takes
    // that as nothing recorded.
    if (!job.state.empty()) entry["state"] = job.state;
    jobs.push_back(std::move(entry));
  }
  return {{"run", record.run}, {"root", record.root}, {"created", record.created}, {"jobs", std::move(jobs)}};
}

void write_record(const RunRecord& record) {
  const fs::path file = run_folder(record.root, record.run) / "jobs.json";
  core::write_state_file(runs_folder(record.root).parent_path(), file, core::dump_project_json(record_json(record)));
}

namespace {
// `file` serves only to name the record in the error.
std::string text_of(const core::Json& object, const char* key, const fs::path& file) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) {
    throw core::DorvError("Not a Slurm run record (no text '" + std::string(key) + "'): " + core::utf8_from_path(file));
  }
  return found->get<std::string>();
}

// An empty list is valid, as for a job that waits for no other, but a single entry that is not
// text rejects the whole record.
std::vector<std::string> texts_of(const core::Json& object, const char* key, const fs::path& file) {
  std::vector<std::string> texts;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) {
    throw core::DorvError("Not a Slurm run record (no list '" + std::string(key) + "'): " + core::utf8_from_path(file));
  }
  for (const auto& value : *found) {
    if (!value.is_string()) throw core::DorvError("Not a Slurm run record: " + core::utf8_from_path(file));
    texts.push_back(value.get<std::string>());
  }
  return texts;
}
}  // namespace

RunRecord read_record(const std::string& root, const std::string& run) {
  // An empty `run` means the latest one recorded. An id given by the caller is checked by
  // run_folder() on the next line before it touches the disk.
  const std::string id = run.empty() ? latest_run(root) : run;
  const fs::path file = run_folder(root, id) / "jobs.json";
  if (!fs::exists(file)) throw core::DorvError("No Slurm run '" + id + "' is recorded: " + core::utf8_from_path(file));
  const core::Json json = core::read_json_file(file);
  if (!json.is_object() || !json.contains("jobs") || !json["jobs"].is_array()) {
    throw core::DorvError("Not a Slurm run record: " + core::utf8_from_path(file));
  }
  RunRecord record;
  // Taken from the folder's name and not from the "run" value in the file, so the paths built from
  // this record lead back to where it was read.
  record.run = id;
  // The folder it was found under, so a project moved or seen from another mount still works.
  record.root = root;
  // The creation time is optional, unlike the id, name, kind and lists of a job: a missing or odd
  // value becomes empty text instead of an error.
  record.created = json.contains("created") && json["created"].is_string() ? json["created"].get<std::string>() : "";
  for (const auto& entry : json["jobs"]) {
    if (!entry.is_object()) throw core::DorvError("Not a Slurm run record: " + core::utf8_from_path(file));
    RecordedJob job;
    job.id = text_of(entry, "id", file);
    // Job ids name files of the run folder.
    if (job.id.empty() || job.id.find_first_not_of("0123456789") != std::string::npos) {
      throw core::DorvError("Not a Slurm run record (job id '" + job.id + "'): " + core::utf8_from_path(file));
    }
    job.name = text_of(entry, "name", file);
    job.kind = text_of(entry, "kind", file);
    job.containers = texts_of(entry, "containers", file);
    job.after = texts_of(entry, "after", file);
    // A count that is missing, negative or fractional is ignored and leaves the field's default.
    if (entry.contains("scripts") && entry["scripts"].is_number_unsigned()) job.scripts = entry["scripts"];
    if (entry.contains("state") && entry["state"].is_string()) job.state = entry["state"];
    record.jobs.push_back(std::move(job));
  }
  return record;
}

// `job_id` goes into the path as it is, so it has to be a plain number, which read_record() makes
// sure of for the jobs it loads.
fs::path exit_file(const RunRecord& record, const std::string& job_id) {
  return run_folder(record.root, record.run) / (job_id + ".exit");
}
fs::path output_file(const RunRecord& record, const std::string& job_id) {
  return run_folder(record.root, record.run) / (job_id + ".out");
}
fs::path error_file(const RunRecord& record, const std::string& job_id) {
  return run_folder(record.root, record.run) / (job_id + ".err");
}

// The sources are asked in order: the controller's live answer, then the exit status the job left
// in its file, then the state stored in the record. A job the controller has forgotten whose exit
// file holds 0 is COMPLETED, and one with 1 is FAILED, even if the record still says something
// else.
JobState known_state(const RunRecord& record, const RecordedJob& job, const std::map<std::string, JobState>& live) {
  if (const auto found = live.find(job.id); found != live.end()) return found->second;
  std::ifstream exit(exit_file(record, job.id));
  int status = 0;
  // The read fails for a missing file as well as for an empty one, so neither is mistaken for
  // status 0 and the recorded state gets its turn.
  if (exit >> status) return JobState{status == 0 ? "COMPLETED" : "FAILED", "None"};
  if (!job.state.empty()) return JobState{job.state, "None"};
  return JobState{"UNKNOWN", "no longer known to the controller"};
}

}  // namespace dorv::runners::slurm
