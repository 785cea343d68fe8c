/*
 * Turns a planned Container tree into shell scripts, hands them to sbatch in dependency order, and
 * polls until the jobs have ended. eval_tree plans the jobs and creates the run folder; then, job
 * by job, it writes the text from job_script, submits it and appends a RecordedJob, whose id later
 * jobs name as a dependency. wait works on that same record: it prints each job's output, stores
 * its final state and throws what job_failure read from the first failed job's error file. Both
 * loops watch stop_signal, which the handler of a StopWatch sets, and answer it through
 * cancel_run.
 */
#include "runners/runner_slurm.hpp"

#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "core/atomic_write.hpp"
#include "core/errors.hpp"
#include "core/local_time.hpp"
#include "core/paths.hpp"
#include "core/state_folder.hpp"
#include "runners/default_script_error.hpp"
#include "runners/main_thread.hpp"
#include "runners/options.hpp"
#include "runners/pool_stop.hpp"
#include "runners/script_failure.hpp"
#include "runners/stop_policy.hpp"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace dorv::runners::runner_slurm {

namespace fs = std::filesystem;
using slurm::JobState;
using slurm::PlannedJob;
using slurm::RecordedJob;
using slurm::RunRecord;

const std::vector<std::string>& slurm_keywords() {
  static const std::vector<std::string> keys = {"scripts",     "ignore_errors", "jobs_per_subtree",
                                                "sbatch_args", "detach",        "verbose"};
  return keys;
}

const OptionTable<SlurmOptions>& slurm_option_table() {
  using Kind = OptionInfo::Kind;
  static const OptionTable<SlurmOptions> table = {
      {{"jobs_per_subtree", "--jobs-per-subtree",
        "Slurm: a subtree with at most this many scripts runs as one job (default 50).", Kind::optional_count,
        static_cast<long long>(slurm::default_jobs_per_subtree)},
       [](const core::Json& per_job, SlurmOptions& into) {
         // Null keeps the default already held in `into`.
         if (per_job.is_null()) return;
         // The range check comes before the unsigned conversion below, where -1 would turn into a
         // huge count. A number such as 2.0 is refused too, as it is not an integer in JSON.
         if (!per_job.is_number_integer() || per_job.get<long long>() < 1) {
           throw core::ValueError("jobs_per_subtree must be a positive integer, not " + per_job.dump() + ".");
         }
         into.jobs_per_subtree = per_job.get<std::size_t>();
       }},
      {{"sbatch_args", "--sbatch-args", "Slurm: more arguments for sbatch, as one text (\"-p short --time=10\").",
        Kind::text},
       [](const core::Json& args, SlurmOptions& into) {
         if (args.is_string()) {
           into.sbatch_args = slurm::split_words(args.get<std::string>());
         } else if (args.is_array()) {
           // Each list entry stays one argument, blanks included: ["--comment=a b"] gives one
           // word, where the text form is split at the blank.
           for (const auto& arg : args) {
             if (!arg.is_string()) throw core::TypeError("sbatch_args must list texts, not " + arg.dump());
             into.sbatch_args.push_back(arg.get<std::string>());
           }
         } else if (!args.is_null()) {
           throw core::TypeError("sbatch_args must be a text or a list of texts, not " + args.dump());
         }
       }},
      {{"detach", "--detach", "Slurm: submit the jobs, print the run's id and return without waiting.", Kind::flag},
       [](const core::Json& detach, SlurmOptions& into) { into.detach = truthy(detach); }},
  };
  return table;
}

SlurmOptions slurm_options(const core::Json& options) { return read_options(slurm_option_table(), options); }

std::vector<std::string> this_program() {
#ifndef _WIN32
  // With an error_code a failing read_symlink does not throw, so a system without /proc falls
  // through to plain "dorv", which has to be found on the PATH.
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::string name = exe.filename().string();
    // Inside Python the executable is the interpreter: /usr/bin/python3 gives "/usr/bin/python3 -m
    // dorv_cli".
    if (name.starts_with("python")) return {exe.string(), "-m", "dorv_cli"};
    return {exe.string()};
  }
#endif
  return {"dorv"};
}

// Names a job after its first container only. With root /p and containers /p/a/b, /p/c and /p/d
// the name is "dorv:a/b+2"; the root itself gives "dorv:.".
std::string job_name(const std::string& root, const std::vector<std::string>& containers) {
  std::string path =
      containers.empty() ? std::string(".") : fs::path(containers.front()).lexically_relative(fs::path(root)).string();
  // lexically_relative returns an empty path when no relative form exists, for example between an
  // absolute and a relative path.
  if (path.empty()) path = ".";
  std::string name = "dorv:" + path;
  if (containers.size() > 1) name += "+" + std::to_string(containers.size() - 1);
  return name;
}

namespace {
// Set by SIGINT and SIGTERM while this process submits or waits.
std::atomic<int> stop_signal{0};

// Watches SIGINT and SIGTERM while it lives, when the program ends itself on
// a stop (the `dorv` program) and runs on the main thread.
class StopWatch {
 public:
  StopWatch() {
#ifndef _WIN32
    // When the watch is not installed, watching_ stays false and the destructor leaves the
    // process's handlers alone.
    if (!stop_policy().exits() || !on_main_thread()) return;
    watching_ = true;
    // Clears a signal left over from an earlier watch, which would otherwise cancel this run at
    // its first check.
    stop_signal = 0;
    struct sigaction action {};
    // The handler only stores the number, since little else may be done inside a signal handler;
    // the submit and wait loops do the cancelling.
    action.sa_handler = [](int signum) { stop_signal = signum; };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &old_int_);
    sigaction(SIGTERM, &action, &old_term_);
#endif
  }
  ~StopWatch() {
#ifndef _WIN32
    if (!watching_) return;
    // Watches nest: wait creates one while eval_tree's still lives. The inner one saved the outer
    // one's handler and puts it back here, and the outer one then restores what was there before
    // both.
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
#endif
  }
  // A copy would put the old handlers back a second time, at the wrong moment.
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;

 private:
  bool watching_ = false;
#ifndef _WIN32
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
#endif
};

// Cancels every job of the run that has not ended, says so and ends the program.
[[noreturn]] void cancel_run(slurm::Client& client, const RunRecord& record, const std::vector<std::string>& ids) {
  print_line("\nCancelling the Slurm jobs of run " + record.run + "...");
  client.cancel(ids);
  print_line("Cancelled " + std::to_string(ids.size()) + " Slurm job" + (ids.size() == 1 ? "" : "s") + " of run " +
             record.run + ".");
  // SIGINT and SIGTERM end with the same status: 130 is 128 + 2, the shell convention for SIGINT.
  exit_now(130);
}

// A file that is missing or cannot be opened gives an empty text, not an error. The callers count
// on this for jobs that ended before writing anything.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The ScriptFailure whose report is `text` ("Command '...' returned ..."), when it is one.
std::optional<ScriptFailure> failure_from_text(const std::string& text) {
  const std::string head = "Command '";
  if (!text.starts_with(head)) return std::nullopt;
  int returncode = 0;
  // Searches from the end, so a command that itself contains these words is still cut at the
  // report's own ending.
  std::size_t end = text.rfind("' returned non-zero exit status ");
  if (end != std::string::npos) {
    // 32 is the length of the phrase searched for above. For "... exit status 3." the rest is
    // "3.", and stoi stops at the dot and gives 3.
    const std::string status = text.substr(end + 32);
    try {
      returncode = std::stoi(status);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  } else {
    end = text.rfind("' died with ");
    const std::size_t colon = text.rfind(": ");
    if (end == std::string::npos || colon == std::string::npos || colon < end) return std::nullopt;
    try {
      // For "' died with <Signals.SIGTERM: 15>." the text after the last ": " is "15>.", which
      // becomes -15, the form ScriptFailure uses for signals.
      returncode = -std::stoi(text.substr(colon + 2));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  ScriptFailure failure(returncode, text.substr(head.size(), end - head.size()), "");
  // Rebuilds the report from the parsed parts and accepts it only if it matches exactly, so a
  // wrong cut or trailing text yields no failure instead of a distorted one.
  if (failure.text() != text) return std::nullopt;
  return failure;
}
}  // namespace

// Tries three sources in turn: a script failure report in the error file, a DorvError on its last
// relevant line, and finally a message made from the job's Slurm state.
std::exception_ptr job_failure(const RunRecord& record, const RecordedJob& job, const JobState& state) {
  const std::string err = read_text(slurm::error_file(record, job.id));
  const std::string marker = "subprocess.CalledProcessError: ";
  // Takes the last report in the file. Its text runs to the end of the file, and one newline is
  // dropped because failure_from_text compares the whole text.
  if (const std::size_t at = err.rfind(marker); at != std::string::npos) {
    std::string text = err.substr(at + marker.size());
    if (text.ends_with('\n')) text.pop_back();
    if (auto failure = failure_from_text(text)) return std::make_exception_ptr(*failure);
  }
  // Another failure of `dorv run` ends the file with "Kind: message".
  std::string last;
  std::stringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    // The hint after a report of an unreadable file is not the failure.
    if (!line.empty() && !line.starts_with("slurmstepd") && !line.starts_with("`dorv check`")) last = line;
  }
  // 11 is the length of "DorvError: ", so the rethrown error carries the message without its kind.
  if (last.starts_with("DorvError: ")) return std::make_exception_ptr(core::DorvError(last.substr(11)));
  // Job 42 named dorv:a in state TIMEOUT with reason TimeLimit reads "Slurm job 42 (dorv:a) ended
  // TIMEOUT (TimeLimit)", then ": " and the last error line if there is one, then a full stop.
  std::string message = "Slurm job " + job.id + " (" + job.name + ") ended " + state.state;
  if (!state.reason.empty() && state.reason != "None") message += " (" + state.reason + ")";
  if (!last.empty()) message += ": " + last;
  return std::make_exception_ptr(core::DorvError(message + "."));
}

Runner::Runner(Hooks hooks, std::shared_ptr<slurm::Client> client, JobSettings settings)
    : hooks_(std::move(hooks)), client_(std::move(client)), settings_(std::move(settings)) {
  if (settings_.program.empty()) settings_.program = this_program();
}

std::vector<PlannedJob> Runner::plan(const std::string& root, const Hooks& hooks, const RunOptions& options,
                                     const SlurmOptions& backend, const JobSettings& settings) {
  std::vector<PlannedJob> jobs =
      slurm::plan_jobs(slurm::plan_tree(root, hooks, options.scripts, settings.this_container_only, settings.runs),
                       backend.jobs_per_subtree);
  // The root alone: its job runs its own scripts, not `dorv run -r` on its tree.
  if (settings.this_container_only) {
    for (auto& job : jobs) job.kind = PlannedJob::Kind::container;
  }
  return jobs;
}

std::string Runner::job_script(const RunRecord& record, const PlannedJob& job, const RunOptions& options) const {
  std::string common;
  // The selection travels as JSON inside one quoted shell word, so blanks and quotes in script
  // names survive the job's shell.
  if (options.scripts) common += " --scripts " + slurm::shell_quote(core::Json(*options.scripts).dump());
  if (options.ignore_errors) common += " --ignore-errors";
  if (options.verbose) common += " --verbose";
  if (job.changed) common += " --changed";
  if (job.kind == PlannedJob::Kind::container) common += " --this-container-only";
  for (const auto& arg : settings_.run_args) common += " " + slurm::shell_quote(arg);
  // Sibling jobs run side by side and record into the one project state in
  // turn: each takes the project's run lock only to record.
  common += " --record-at-end";
  std::string program;
  for (const auto& word : settings_.program) program += (program.empty() ? "" : " ") + slurm::shell_quote(word);

  // Folder names come from outside: in the comment escaped, in commands quoted.
  std::string script = "#!/bin/sh\n# Dorv run " + slurm::comment_text(record.run) + ": " +
                       slurm::comment_text(job_name(record.root, job.containers)) + "\n";
  // Containers run one after another until one fails. If the second of three exits with 3, status
  // becomes 3, the test in front of the third succeeds and its command is skipped.
  script += "status=0\n";
  for (const auto& container : job.containers) {
    script +=
        "[ \"$status\" -ne 0 ] || " + program + " run -r " + slurm::shell_quote(container) + common + " || status=$?\n";
  }
  // The exit status outlives the controller's memory of the job. Written
  // with noclobber: a file (or link) planted under that name is never
  // followed or overwritten.
  script += "set -C\n";
  // The folder is quoted now, but $SLURM_JOB_ID stays for the job's shell to expand, because the
  // id is not known until sbatch has accepted the script. wait looks for this file once the
  // controller no longer lists the job.
  script += "echo \"$status\" > " +
            slurm::shell_quote(core::utf8_from_path(slurm::run_folder(record.root, record.run))) +
            "/\"$SLURM_JOB_ID.exit\"\n";
  // Slurm judges the job by this status, and the afterok dependencies of the jobs above rest on
  // it.
  script += "exit \"$status\"\n";
  return script;
}

std::string Runner::eval_tree(const std::string& root, const RunOptions& options, const SlurmOptions& backend) {
  const std::vector<PlannedJob> jobs = plan(root, hooks_, options, backend, settings_);
  // With nothing to run, the empty id is returned before Slurm is contacted or a run folder is
  // created.
  if (jobs.empty()) return {};
  // Comes before create_run, so an exception from this check leaves no run folder behind.
  client_->check_available();

  RunRecord record;
  record.root = root;
  record.run = slurm::create_run(root);
  record.created = core::local_time_text(std::chrono::system_clock::now(), core::DateTimeSeparator::iso_t,
                                         core::SubSeconds::dropped);
  const fs::path folder = slurm::run_folder(root, record.run);
  const std::string folder_text = core::utf8_from_path(folder);

  StopWatch watch;
  std::vector<std::string> submitted;
  try {
    for (std::size_t k = 0; k < jobs.size(); ++k) {
      const PlannedJob& job = jobs[k];
      RecordedJob recorded;
      recorded.name = job_name(root, job.containers);
      recorded.kind = job.kind == PlannedJob::Kind::container ? "container" : "subtrees";
      recorded.containers = job.containers;
      recorded.scripts = job.scripts;
      // `after` holds indexes into the plan. record.jobs grows by one entry per pass in the same
      // order, so each index must be smaller than k for its id to exist already.
      for (std::size_t before : job.after) recorded.after.push_back(record.jobs[before].id);

      const fs::path script_file = folder / ("job-" + std::to_string(k + 1) + ".sh");
      core::write_state_file(slurm::runs_folder(root).parent_path(), script_file, job_script(record, job, options));
      // The environment goes along so the same `python` and `dorv` run; the
      // user's arguments come next, then what the run depends on.
      std::vector<std::string> args = {"--export=ALL"};
      args.insert(args.end(), backend.sbatch_args.begin(), backend.sbatch_args.end());
      args.push_back("--job-name=" + recorded.name);
      args.push_back("--output=" + folder_text + "/%j.out");
      args.push_back("--error=" + folder_text + "/%j.err");
      if (!recorded.after.empty()) {
        // Waiting for jobs 41 and 42 gives "--dependency=afterok:41:42".
        std::string after = "--dependency=afterok";
        for (const auto& id : recorded.after) after += ":" + id;
        args.push_back(after);
        // Without this a job whose dependency failed could stay pending for good, and wait would
        // go on polling for it.
        args.push_back("--kill-on-invalid-dep=yes");
      }
      recorded.id = client_->submit(args, core::utf8_from_path(script_file));
      // The id is noted right after submission, so that a failure in any later step still cancels
      // this job.
      submitted.push_back(recorded.id);
      record.jobs.push_back(std::move(recorded));
      // Checked after each submission, so a stop takes effect once the current sbatch call is
      // over. The record is written first because cancel_run does not return.
      if (stop_signal != 0) {
        slurm::write_record(record);
        cancel_run(*client_, record, submitted);
      }
    }
  } catch (...) {
    // Jobs of a run that could not be submitted whole are not left behind.
    try {
      // An error while cancelling is swallowed here, so that the caller gets the one that broke
      // off the submission, rethrown below.
      client_->cancel(submitted);
    } catch (const std::exception&) {
    }
    if (!record.jobs.empty()) slurm::write_record(record);
    throw;
  }
  // Written before the wait, so the job ids are on disk for a detached run and also if this
  // process ends while waiting.
  slurm::write_record(record);
  if (backend.detach) {
    print_line(record.run);
    return record.run;
  }
  // Outside the try block above: an exception from wait, such as a failed job, does not cancel the
  // run's other jobs.
  wait(record);
  return record.run;
}

// `open` holds the indexes of jobs not yet settled, and `started` and `missing` use the same
// indexes. Each round queries the open jobs, settles those that ended and pauses; a failure is
// kept until all are settled.
void Runner::wait(RunRecord& record) {
  StopWatch watch;
  std::set<std::size_t> open;
  for (std::size_t k = 0; k < record.jobs.size(); ++k) open.insert(k);
  std::vector<bool> started(record.jobs.size(), false);
  std::vector<int> missing(record.jobs.size(), 0);
  std::exception_ptr failure;
  int failed_polls = 0;

  while (!open.empty()) {
    std::vector<std::string> ids;
    for (std::size_t k : open) ids.push_back(record.jobs[k].id);
    // `ids` lists open jobs only, so those that already ended are neither cancelled nor counted in
    // the message.
    if (stop_signal != 0) cancel_run(*client_, record, ids);

    std::map<std::string, JobState> live;
    try {
      live = client_->states(ids);
      failed_polls = 0;
    } catch (const std::exception&) {
      // A controller that is busy or restarting answers again soon.
      if (++failed_polls >= 30) throw;
    }
    // After a failed query `live` is empty, which must not be read as every job having vanished.
    if (failed_polls == 0) {
      for (auto it = open.begin(); it != open.end();) {
        const std::size_t k = *it;
        RecordedJob& job = record.jobs[k];
        JobState state;
        if (const auto found = live.find(job.id); found != live.end()) {
          state = found->second;
        } else if (fs::exists(slurm::exit_file(record, job.id)) || ++missing[k] >= 3) {
          // Gone from the controller's memory; what the job left says how it ended.
          state = slurm::known_state(record, job, live);
        } else {
          ++it;
          continue;
        }
        // A job first seen when it has already ended also passes here, so its end is always
        // preceded by one start.
        if (state.state != "PENDING" && !started[k]) {
          started[k] = true;
          events_.notify_started();
        }
        // UNKNOWN counts as ended, since waiting for a job nobody can report on might never
        // finish.
        if (!slurm::finished_state(state.state) && state.state != "UNKNOWN") {
          ++it;
          continue;
        }
        job.state = state.state;
        const bool ok = state.state == "COMPLETED";
        // Output is printed in one piece when the job ends, so the texts of parallel jobs do not
        // mix.
        const std::string out = read_text(slurm::output_file(record, job.id));
        if (!out.empty()) {
          std::cout << out;
          std::cout.flush();
        }
        // Jobs cancelled because a job below them failed are not the failure.
        if (!ok && !failure && state.reason != "DependencyNeverSatisfied") failure = job_failure(record, job, state);
        events_.notify_ended(!ok);
        it = open.erase(it);
      }
    }
    if (open.empty()) break;
    const auto until = std::chrono::steady_clock::now() + settings_.poll_interval;
    // Sleeps in slices of at most 50 ms, so that a stop signal is noticed quickly even with a long
    // poll interval.
    while (stop_signal == 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(
          std::min<std::chrono::milliseconds>(std::chrono::milliseconds(50), settings_.poll_interval));
    }
  }
  // Stores the final states before any failure is thrown.
  slurm::write_record(record);
  // Reached without a failure when every job that failed was skipped above as
  // DependencyNeverSatisfied. The first job that is not COMPLETED is then reported, so the run
  // does not pass as a success. The reason "None" is left out of the message.
  if (!failure) {
    for (const auto& job : record.jobs) {
      if (job.state != "COMPLETED") {
        failure = job_failure(record, job, JobState{job.state, "None"});
        break;
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace dorv::runners::runner_slurm
