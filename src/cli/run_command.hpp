#pragma once
// `dorv run`: evaluates a project's analysis scripts bottom-up with the
// build's evaluator back-end. `--dry-run` prints the evaluation plan and
// runs nothing.
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/evaluation_plan.hpp"
#include "analysis/evaluator.hpp"
#include "analysis/run_function.hpp"
#include "analysis/run_lock.hpp"
#include "cli/command.hpp"
#include "cli/json_report.hpp"
#include "core/json.hpp"
#include "runners/run_options.hpp"

namespace dorv::cli {

class Run final : public Command {
 public:
  // The options declared are those of the back-end named `backend`
  // (DorvError when none is registered by that name).
  explicit Run(CLI::App* sub, const std::string& backend = analysis::default_backend(), std::ostream& out = std::cout);
  void run() override;

  // The root made absolute, and the options for the parsed command line in
  // the keyword form (as Python gives them); integer values that do not read
  // as integers, and an option of a back-end not chosen, throw here.
  std::string root() const;
  core::Json run_options() const;
  // What the run is given: the shared options typed, and the chosen
  // back-end's own in the keyword form its one reader takes (its
  // keyword_options()). Throw as run_options() does.
  runners::RunOptions shared_options() const;
  core::Json backend_keywords() const;

 private:
  // Absent when the option is not on the command line; an empty inner value
  // when it stands without one.
  std::optional<std::optional<std::string>> optional_value(const CLI::Option* option,
                                                           const std::vector<std::string>& values) const;

  // DorvError for an option of a back-end other than the chosen one.
  void refuse_other_backends_options() const;
  // The value `run` gets for one of the back-end's own options.
  core::Json option_value(const analysis::EvaluatorOption& option) const;

  // What the command line gave for one of the back-end's own options.
  struct Given {
    bool flag = false;
    std::vector<std::string> values;
    CLI::Option* option = nullptr;
    std::string backend;  // whose option it is
  };

  std::string backend_;
  std::ostream& out_;
  std::string root_ = ".";
  std::string scripts_;
  bool ignore_errors_ = false;
  bool verbose_ = false;
  bool dry_run_ = false;
  JsonOption json_;  // with --dry-run
  bool this_container_only_ = false;
  bool warm_ = false;
  std::string preload_;
  std::string executor_;
  std::map<std::string, Given> given_;  // by keyword; nodes stay put for the parser's references

  // --changed, --force, --keep-going, --log-dir.
  bool changed_ = false;
  bool force_ = false;
  bool keep_going_ = false;
  bool wait_lock_ = false;
  bool no_record_ = false;
  bool record_at_end_ = false;     // a batch job of a run planned elsewhere
  std::string events_;             // --events PATH
  double progress_interval_ = 60;  // seconds between plain progress lines
  std::vector<std::string> log_dir_;
  CLI::Option* log_dir_option_ = nullptr;

  // This run's log folder (DIR/<run time>), when --log-dir is given.
  std::optional<std::filesystem::path> log_folder(const std::string& root_id) const;
  void dry_run(const std::string& root_id, const core::Json& scripts) const;
  // The project's lock for a run that records the state; ExitStatus(1) after
  // saying who holds it, unless --wait-lock.
  std::unique_ptr<analysis::RunLock> run_lock(const std::string& project_root) const;
  // The lock for recording at the end of a run that did not take it at its
  // start: waits for another recording run; none when it cannot be had.
  std::unique_ptr<analysis::RunLock> lock_to_record(const std::string& project_root) const;
};

// PROJECT/.dorv/logs of the project `root_id` lies in: where --log-dir
// without a value and `dorv log` look.
std::filesystem::path default_log_dir(const std::string& root_id);

// The plan as text: each Container in finishing order, its groups beneath.
void write_plan(const std::vector<analysis::PlannedContainer>& plan, std::ostream& out);

// {"version", "containers": [{"id", "groups": [{"priority", "scripts": [{"script", "exists"}]}]}], "scripts"}.
core::Json plan_json(const std::vector<analysis::PlannedContainer>& plan);

}  // namespace dorv::cli
