/*
 * Runs a project's scripts from the command line, or prints what would run, and settles who may
 * record the run state. The constructor binds the options, including those the back-ends declare,
 * to members; run() then turns them into settings, takes or postpones the run lock, and hands a
 * journal to the evaluator as its control. However the evaluation ends, one closing step takes the
 * lock if it is still needed, finishes the journal, closes the event stream and prints the
 * summary. The exit status is decided after that, from the journal's counts and the state of the
 * stream.
 */
#include "cli/run_command.hpp"

#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <set>

#include "analysis/evaluator.hpp"
#include "analysis/run_events.hpp"
#include "analysis/run_function.hpp"
#include "analysis/run_journal.hpp"
#include "analysis/run_lock.hpp"
#include "analysis/run_logs.hpp"
#include "cli/command_tree.hpp"
#include "cli/optional_int_arg.hpp"
#include "cli/progress_display.hpp"
#include "cli/scripts_option.hpp"
#include "core/errors.hpp"
#include "core/local_time.hpp"
#include "core/paths.hpp"
#include "core/terminal_text.hpp"
#include "format/edit_lock.hpp"
#include "runners/before_exit.hpp"

namespace dorv::cli {

// CLI11 keeps references to the members bound here and writes to them while parsing, so this
// object must stay at its address until parsing is over.
Run::Run(CLI::App* sub, const std::string& backend, std::ostream& out) : Command(sub), backend_(backend), out_(out) {
  sub->add_option("-r,--root", root_, "Path or ID of the root Container.");
  sub->add_option("--scripts", scripts_, "List of scripts to run. Exclude for all.");
  sub->add_flag("--ignore-errors", ignore_errors_, "Ignore exceptions, continuing evaluation.");
  sub->add_flag("--verbose", verbose_, "Print evaluation information.");
  auto* dry_run = sub->add_flag("--dry-run", dry_run_, "Print the evaluation plan and run no script.");
  json_.declare(sub, "With --dry-run: print the plan as one JSON document.")->needs(dry_run);
  auto* changed = sub->add_flag("--changed", changed_,
                                "Run only Containers whose scripts or files changed since their last successful run "
                                "(or that failed), and the Containers above them. Without it every script runs.");
  auto* force = sub->add_flag("--force", force_,
                              "Run every script, changed or not (what a run does by default), and stop when another "
                              "recording run holds the project (as --changed does) instead of recording at the end.");
  changed->excludes(force);
  auto* keep_going = sub->add_flag(
      "--keep-going", keep_going_,
      "After a failed script, skip the rest of its Container and every Container above it, run everything else, print "
      "a summary line and exit with status 1.");
  // get_option() looks the flag up by name, so --ignore-errors must be declared before this line.
  keep_going->excludes(sub->get_option("--ignore-errors"));
  log_dir_option_ = sub->add_option("--log-dir", log_dir_,
                                    "Write each script's output to DIR/<run time>/<Container>/<script>.log and the "
                                    "run's list to .dorv-run.json there (DIR: ROOT/.dorv/logs when no value is given).")
                        ->expected(0, 1)
                        ->type_name("[DIR]");
  sub->add_option(
         "--events", events_,
         "Write the run's progress to PATH as it happens, one JSON object per line: the run's start and "
         "end, and each script's start and end with its Container, exit status and time (see the README). PATH "
         "lies outside the project or in its .dorv folder.")
      ->type_name("PATH");
  sub->add_flag("--wait-lock", wait_lock_,
                "When another run that records the state (--changed, --force) is in progress on the project, "
                "wait for it to end instead of stopping.");
  auto* no_record = sub->add_flag("--no-record", no_record_,
                                  "Record nothing in the project's run state: the next --changed runs again what "
                                  "this run ran.");
  no_record->excludes(changed)->excludes(force);
  // The jobs of a run on a cluster: the run that planned them chose what
  // runs, so each takes the lock only to record, and jobs run side by side.
  sub->add_flag("--record-at-end", record_at_end_, "Take the project's run lock only to record, at the end.")
      ->group("")
      ->excludes(no_record);
  auto* warm = sub->add_flag("--warm", warm_,
                             "Start each script from a pre-loaded Python interpreter (a script server that forks one "
                             "process per script) instead of a fresh `python`: much faster for many short scripts.");
  sub->add_option("--preload", preload_,
                  "With --warm: modules the script server imports once for every script (\"numpy,pandas\").")
      ->type_name("MODULES")
      ->needs(warm);
  // For tests: how often a plain progress line comes (0: at every script's start and end).
  sub->add_option("--progress-interval", progress_interval_, "Seconds between plain progress lines.")
      ->group("")
      ->check(CLI::NonNegativeNumber);
  sub->add_flag("--this-container-only", this_container_only_,
                "Run only the root Container's own scripts, none of its subtrees.");
  // Set before the option is declared, so a run without --executor uses the command's own
  // back-end.
  executor_ = backend_;
  std::string executors = backend_;
  std::vector<std::string> choices = {backend_};
  for (const auto& name : analysis::registered_backends()) {
    // Of the other back-ends, those that can be chosen per run are offered; the command's own one
    // is already first in the list.
    if (name != backend_ && analysis::evaluator(name).per_run()) {
      executors += ", " + name;
      choices.push_back(name);
    }
  }
  // What completion offers; the registry refuses any other name, naming those it has.
  sub->add_option("--executor", executor_, "Where the scripts run: " + executors + " (default " + backend_ + ").")
      ->check(offered_choices(choices));
  // The back-end's own options, as its registry entry declares them, and
  // those of the back-ends any run may choose.
  for (const auto& name : analysis::registered_backends()) {
    const analysis::Evaluator& evaluator = analysis::evaluator(name);
    // The same test as for the choices above, so the options declared belong to the back-ends
    // offered.
    if (name != backend_ && !evaluator.per_run()) continue;
    for (const auto& option : evaluator.options()) {
      // The entry is found by keyword alone. Two back-ends declaring the same key would share it,
      // and the later one would replace the first one's option and backend, so keys have to differ
      // among these back-ends.
      Given& given = given_[option.key];
      given.backend = name;
      if (option.kind == analysis::EvaluatorOption::Kind::flag) {
        given.option = sub->add_flag(option.flags, given.flag, option.help);
      } else if (option.kind == analysis::EvaluatorOption::Kind::text) {
        // A text option must have its value, while the integer kinds below may stand bare;
        // optional_value() tells those two cases apart.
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
  // When the option is repeated, the last value wins.
  return std::optional<std::string>(values.back());
}

std::string Run::root() const { return store::absolute_root(root_); }

void Run::refuse_other_backends_options() const {
  for (const auto& [key, given] : given_) {
    // Just options actually typed are refused: with another executor chosen, the declared but
    // unused ones do no harm.
    if (given.option->count() > 0 && given.backend != executor_) {
      throw core::DorvError(given.option->get_name() + " is an option of --executor " + given.backend + ", not of " +
                            executor_ + ".");
    }
  }
}

runners::RunOptions Run::shared_options() const {
  refuse_other_backends_options();
  runners::RunOptions options;
  options.scripts = analysis::script_paths(parse_scripts_option(scripts_));
  // Failures are reported as --ignore-errors reports them; the journal holds back what sits above them.
  options.ignore_errors = ignore_errors_ || keep_going_;
  options.verbose = verbose_;
  return options;
}

// Builds the keywords from the chosen back-end's own options alone; scripts, verbosity and error
// handling travel separately through shared_options().
core::Json Run::backend_keywords() const {
  refuse_other_backends_options();
  core::Json options = core::Json::object();
  for (const auto& option : analysis::evaluator(executor_).options()) options[option.key] = option_value(option);
  return options;
}

core::Json Run::run_options() const {
  const analysis::Evaluator& evaluator = analysis::evaluator(executor_);
  refuse_other_backends_options();
  core::Json options = core::Json::object();
  // The evaluator's keyword list decides what appears. The shared three are filled from their
  // members and the rest are matched against its own options; a keyword that matches neither gets
  // no entry.
  for (const auto& key : evaluator.keywords()) {
    if (key == "scripts") {
      options[key] = parse_scripts_option(scripts_);
    } else if (key == "ignore_errors") {
      // The flag as typed: unlike shared_options(), this leaves --keep-going out.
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
  // Reads the entry the constructor made for this key; at() throws if there is none, instead of
  // adding an empty one without an option.
  const Given& given = given_.at(option.key);
  switch (option.kind) {
    case analysis::EvaluatorOption::Kind::flag: return given.flag;
    case analysis::EvaluatorOption::Kind::optional_int:
      return parse_optional_int_arg(optional_value(given.option, given.values));
    case analysis::EvaluatorOption::Kind::optional_count: {
      const auto value = optional_value(given.option, given.values);
      // Three outcomes: option absent gives null, option bare gives its bare_value, and "4" gives
      // the integer 4.
      return !value ? core::Json(nullptr) : core::Json(*value ? parse_int(**value) : option.bare_value);
    }
    case analysis::EvaluatorOption::Kind::text:
      // Null stands for an option not given; otherwise the last value is passed on as text.
      return given.option->count() == 0 || given.values.empty() ? core::Json(nullptr) : core::Json(given.values.back());
  }
  return nullptr;
}

std::filesystem::path default_log_dir(const std::string& root_id) {
  return format::project_root_of(core::path_from_utf8(root_id)) / ".dorv" / "logs";
}

std::optional<std::filesystem::path> Run::log_folder(const std::string& root_id) const {
  if (log_dir_option_->count() == 0) return std::nullopt;
  // A bare --log-dir falls back to the project's own folder. A given value is taken against the
  // working directory, not the project: "logs" typed in /work means /work/logs.
  const std::filesystem::path dir = log_dir_.empty() || log_dir_.back().empty()
                                        ? default_log_dir(root_id)
                                        : std::filesystem::absolute(core::path_from_utf8(log_dir_.back()));
  return analysis::new_log_folder(dir, std::chrono::system_clock::now());
}

// Works from the plan the evaluator would follow and, with --changed, narrows it by the recorded
// state. run() comes here before it takes a lock, opens an event stream or makes a log folder.
void Run::dry_run(const std::string& root_id, const core::Json& scripts) const {
  std::vector<analysis::PlannedContainer> plan = analysis::project_plan(root_id, scripts);
  if (changed_) {
    // Only what --changed would run.
    auto db = std::make_shared<const store::LocalDB>(root_id);
    runners::ScriptSelection selection;
    // An array means named scripts, which are parsed into the project's paths. Anything else
    // leaves the selection unset, which is distinct from an empty selection.
    if (scripts.is_array()) {
      selection.emplace();
      for (const auto& path : scripts) selection->push_back(db->parse_path(path.get<std::string>()));
    }
    std::set<std::string> out_of_date;
    const analysis::RunState state = analysis::RunState::load(analysis::project_root(*db));
    for (const auto& status : analysis::changed_status(db, root_id, state, selection)) {
      // A status without a reason is up to date, so its Container is dropped from the plan below.
      if (status.reason) out_of_date.insert(status.id);
    }
    // erase_if keeps the order of what remains, so the shortened plan is still in finishing order.
    std::erase_if(plan, [&](const analysis::PlannedContainer& c) { return !out_of_date.count(c.id); });
  }
  if (json_) return write_json_report(out_, plan_json(plan));
  write_plan(plan, out_);
}

namespace {

std::string holder_text(const std::string& project_root) {
  // Asked after a failed attempt to take the lock, by which time the holder may have gone; a
  // result of 0 or less prints as "unknown".
  const long holder = analysis::RunLock::holder(project_root);
  return holder > 0 ? std::to_string(holder) : std::string("unknown");
}

}  // namespace

std::unique_ptr<analysis::RunLock> Run::run_lock(const std::string& project_root) const {
  // An empty result means another run holds the lock. The first attempt does not wait, so the user
  // is told who holds it before this process stops or blocks in take().
  if (auto lock = analysis::RunLock::try_take(project_root)) return lock;
  const std::string pid = holder_text(project_root);
  if (!wait_lock_) {
    std::cerr << "Another recording run is in progress on " << project_root << " (pid " << pid << ")." << std::endl;
    throw ExitStatus(1);
  }
  std::cerr << "Waiting for the recording run in progress on " << project_root << " (pid " << pid << ") to end..."
            << std::endl;
  return analysis::RunLock::take(project_root);
}

// Called when the scripts have already run, so a failure to get the lock is reported and answered
// with null instead of thrown. The caller then skips recording and still finishes the journal and
// the summary.
std::unique_ptr<analysis::RunLock> Run::lock_to_record(const std::string& project_root) const {
  try {
    if (auto lock = analysis::RunLock::try_take(project_root)) return lock;
    std::cerr << "Waiting for the recording run in progress on " << project_root << " (pid "
              << holder_text(project_root) << ") to end, to record this run..." << std::endl;
    return analysis::RunLock::take(project_root);
  } catch (const std::exception& e) {
    std::cerr << "This run recorded nothing: " << e.what() << std::endl;
    return nullptr;
  }
}

void Run::run() {
  // Read first, so a bad option value or an option of another back-end stops the command before a
  // lock is taken or a folder is made.
  const core::Json own = backend_keywords();
  const core::Json scripts = parse_scripts_option(scripts_);
  const std::string root_id = root();
  if (dry_run_) return dry_run(root_id, scripts);
  analysis::RunSettings settings;
  settings.backend = executor_;
  settings.this_container_only = this_container_only_;
  if (warm_) settings.warm = runners::WarmStart{runners::preload_modules(preload_)};
  // Redrawn on a terminal; elsewhere a plain line a minute, but not beside
  // an --events stream, whose reader (the desktop) takes standard error for
  // errors alone, nor among --verbose's log lines.
  std::unique_ptr<ProgressDisplay> progress;
  const ProgressStyle style = progress_style(stderr);
  if (!verbose_ && (style == ProgressStyle::redrawn || events_.empty())) {
    const std::string unit(analysis::evaluator(executor_).progress_unit());
    // The interval is a fractional number of seconds, so it goes through duration<double> and is
    // cast to the display clock's ticks; 0.5 becomes half a second.
    const auto interval =
        std::chrono::duration_cast<ProgressDisplay::Clock::duration>(std::chrono::duration<double>(progress_interval_));
    progress = std::make_unique<ProgressDisplay>(stderr, unit, unit != "Scripts", style, interval);
    settings.events = progress->events();
    // Holds a reference to the local pointer, so it may be called only while run() is active.
    settings.planned_scripts = [&progress](std::size_t total) { progress->set_total(total); };
  }
  // The summary line goes to a terminal, or wherever --keep-going reports.
  const bool summary = keep_going_ || is_terminal(stdout);
  const std::filesystem::path events_path = core::path_from_utf8(events_);
  // Checked before the lock and the log folder, so a refused path leaves neither behind.
  if (!events_.empty()) analysis::check_events_path(events_path, root_id);
  // Scripts that run elsewhere (batch jobs) record their own runs, each
  // under the lock: this process holds none of it while it waits for them.
  const bool remote = analysis::evaluator(executor_).records_in_jobs();
  // With remote jobs this is false even without --no-record, which keeps conclude() from asking
  // for the lock on their behalf.
  const bool record = !no_record_ && !remote;
  const std::string project = format::project_root_of(core::path_from_utf8(root_id)).string();
  // Two runs of --changed at once would both run what is out of date, and the
  // later one's state would hide the earlier one's; a plain run goes ahead
  // and takes its turn to record at the end.
  std::unique_ptr<analysis::RunLock> lock;
  // A recording run with --changed or --force must own the lock before it decides what to run;
  // run_lock() may end the command here with status 1.
  if ((changed_ || force_) && !remote && !record_at_end_) lock = run_lock(project);
  // The other recording runs make one attempt and go on without the lock if it is taken. For
  // example, a plain run, or --changed with --record-at-end, tries here and, failing that, asks
  // again in conclude(). With --no-record neither condition holds and no lock is taken.
  if (!lock && record && ((!changed_ && !force_) || record_at_end_)) {
    try {
      lock = analysis::RunLock::try_take(project);
    } catch (const std::exception&) {
      // Said once at the end, when recording.
    }
  }
  // Opened once the project is loaded (the journal's begin): a refused run leaves the file as it was.
  std::shared_ptr<analysis::RunEvents> events;
  if (!events_.empty()) events = std::make_shared<analysis::RunEvents>(events_path);
  std::shared_ptr<analysis::RunJournal> journal;
  {
    analysis::JournalOptions journal_options;
    journal_options.changed = changed_;
    journal_options.record = record;
    // Without the lock, another run may record while this one works, so the journal is told to
    // reload the state instead of relying on what it read at the start.
    journal_options.reload_state = !lock;
    journal_options.keep_going = keep_going_;
    journal_options.log_folder = log_folder(root_id);
    journal_options.events = events;
    // Read while the project loads.
    if (changed_) {
      // Runs on its own thread beside the loading of the project. root_id is copied into the task,
      // so the thread does not depend on this function's variables.
      journal_options.inputs = std::make_shared<std::future<analysis::StatusInputs>>(
          std::async(std::launch::async, [root_id] { return analysis::read_status_inputs(root_id); }));
    }
    journal = std::make_shared<analysis::RunJournal>(journal_options);
    // The evaluator and this function share one journal: the evaluator reports to it, and the
    // summary and exit status below are read from it.
    settings.control = journal;
  }
  std::once_flag concluded;
  // Reached from the normal end, from the catch block and from the before-exit hook, possibly more
  // than once; call_once lets one completed call do the work. If the body throws, the flag stays
  // unset and a later call may try again. It captures locals by reference, so whatever it uses
  // must be declared above the hook that calls it.
  const auto conclude = [&](analysis::RunEnding ending) {
    std::call_once(concluded, [&] {
      if (!journal) return;
      for (const auto& line : journal->notices()) std::cerr << core::escape_controls(line) << std::endl;
      // Either the lock was busy at the start or the attempt to take it failed. A run that already
      // holds it goes straight to recording.
      if (record && !lock) {
        // A stopped run does not wait for another one to record.
        if (ending != analysis::RunEnding::interrupted) {
          lock = lock_to_record(project);
        } else {
          try {
            lock = analysis::RunLock::try_take(project);
          } catch (const std::exception&) {
          }
          if (!lock)
            std::cerr << "This run recorded nothing: another recording run holds " << project << "." << std::endl;
        }
      }
      // Must come before finish(), which would otherwise record without the lock. It also covers
      // --no-record and remote runs, which hold none.
      if (!lock) journal->skip_recording();
      journal->finish();
      // The display is stopped before the closing lines are written, so that a redrawn progress
      // line does not mix with them.
      if (progress) progress->stop();
      const analysis::RunSummary counts = journal->summary();
      // An evaluator may return normally although scripts failed. With 5 scripts run and 1 failed,
      // "succeeded" becomes "failed" before the event stream gets the ending; an interrupted run
      // stays interrupted.
      if (ending == analysis::RunEnding::succeeded && counts.failed > 0) ending = analysis::RunEnding::failed;
      // Sent after the ending is settled and before failed() is read, so an error in writing this
      // last event is reported too.
      if (events) events->run_ended(counts, ending);
      // Once, after the last line: the run went on without its stream.
      if (events && !events->failed().empty()) {
        std::cerr << core::escape_controls("The events file could not be written: " + events->failed()) << std::endl;
      }
      if (summary) out_ << analysis::summary_line(counts) << std::endl;
    });
  };
  // A stop may end the program from within the evaluation: what finished is recorded all the same.
  runners::BeforeExit before_exit([&] { conclude(analysis::RunEnding::interrupted); });
  try {
    const runners::RunOptions options = shared_options();
    // The back-end's own options were read at the top as keywords and are turned into its typed
    // options here, within the try, so that a refusal also passes through conclude().
    analysis::run(root_id, options, *analysis::evaluator(executor_).keyword_options(own), settings);
  } catch (...) {
    // The evaluation's failure is the one to report, not a later one of the bookkeeping.
    try {
      // A stop can surface as an exception from the evaluation; stopped() separates it from a real
      // failure, and conclude() then does not wait for another run's lock.
      conclude(before_exit.stopped() ? analysis::RunEnding::interrupted : analysis::RunEnding::failed);
    } catch (const std::exception&) {
    }
    // The inner handler has ended by now, so this rethrows the evaluation's exception, not one
    // from conclude().
    throw;
  }
  // Outside the try: here nothing else has failed, so an error while concluding is itself
  // reported.
  conclude(before_exit.stopped() ? analysis::RunEnding::interrupted : analysis::RunEnding::succeeded);
  // A broken event stream gives status 1 even when each script succeeded, since whoever reads the
  // stream has an incomplete account.
  if (events && !events->failed().empty()) throw ExitStatus(1);
  if (keep_going_ && journal->summary().failed > 0) throw ExitStatus(1);
  // A failure the evaluator went on after (a script ended by a signal under
  // the concurrent back-end) is a failed run all the same; only
  // --ignore-errors asks for status 0.
  if (!ignore_errors_ && journal->summary().failed > 0) {
    // The counts are printed here only if conclude() did not already write them to out_, so they
    // appear once.
    if (!summary) std::cerr << analysis::summary_line(journal->summary()) << std::endl;
    throw ExitStatus(1);
  }
}

namespace {

bool is_file(const std::string& path) {
  std::error_code error;
  // The error_code overload does not throw for a path that cannot be examined; such a path counts
  // as no file.
  return std::filesystem::is_regular_file(core::path_from_utf8(path), error);
}

}  // namespace

// Keeps the plan's order at each level, because arrays are used for Containers, groups and
// scripts. A script that is not a regular file stays in the plan with "exists" false.
core::Json plan_json(const std::vector<analysis::PlannedContainer>& plan) {
  core::Json containers = core::Json::array();
  for (const auto& container : plan) {
    core::Json groups = core::Json::array();
    for (const auto& group : container.groups) {
      core::Json scripts = core::Json::array();
      for (const auto& script : group.script_ids) scripts.push_back({{"script", script}, {"exists", is_file(script)}});
      groups.push_back({{"priority", group.priority}, {"scripts", std::move(scripts)}});
    }
    containers.push_back({{"id", container.id}, {"groups", std::move(groups)}});
  }
  // The total covers the whole plan, so a reader need not add up the groups.
  return {{"containers", std::move(containers)}, {"scripts", analysis::planned_script_count(plan)}};
}

void write_plan(const std::vector<analysis::PlannedContainer>& plan, std::ostream& out) {
  // Just a count of 1 drops the plural: one Container with two scripts prints "1 Container, 2
  // scripts", and an empty plan "0 Containers, 0 scripts".
  out << "Evaluation plan: " << plan.size() << " Container" << (plan.size() == 1 ? "" : "s") << ", "
      << analysis::planned_script_count(plan) << " script" << (analysis::planned_script_count(plan) == 1 ? "" : "s")
      << ", in finishing order\n";
  for (const auto& container : plan) {
    out << core::escape_controls(container.id) << "\n";
    for (const auto& group : container.groups) {
      // The priority is a JSON value and dump() prints its JSON text, so a number appears bare and
      // a string would appear in quotes.
      out << "  priority " << group.priority.dump() << "\n";
      for (const auto& script : group.script_ids) {
        std::error_code error;
        const bool missing = !std::filesystem::is_regular_file(core::path_from_utf8(script), error);
        // Names come from the file system and may hold control characters, so they are escaped
        // before they reach a terminal.
        out << "    " << core::escape_controls(script) << (missing ? "  (does not exist)" : "") << "\n";
      }
    }
  }
  // The lines above end in "\n", which does not flush, so the finished plan is pushed out here.
  out.flush();
}

}  // namespace dorv::cli
