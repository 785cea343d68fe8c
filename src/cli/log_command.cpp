/*
 * Finds the newest run folder under the log directory, reads its list of scripts and prints it as
 * text or JSON. LogCommand::run() does the lookup and reading; write_run_log() and run_log_json()
 * only shape what was read. Values in the text form have control characters escaped, so a stored
 * name cannot break the layout.
 */
#include "cli/log_command.hpp"

#include "analysis/run_logs.hpp"
#include "cli/run_command.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "core/terminal_text.hpp"
#include "store/local.hpp"

namespace dorv::cli {
namespace fs = std::filesystem;

LogCommand::LogCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("-r,--root", root_, "Path or ID of the root Container.");
  sub->add_option("--log-dir", log_dir_, "The folder given to run --log-dir (default ROOT/.dorv/logs).");
  json_.declare(sub, "Print the run's list of scripts (with their logs) as one JSON document.");
}

void write_run_log(const fs::path& folder, const core::Json& run, std::ostream& out) {
  using core::escape_controls;
  out << "Last run: " << escape_controls(core::utf8_from_path(folder)) << "\n";
  out << escape_controls(run.value("summary", std::string())) << "\n";
  bool first = true;
  for (const auto& script : run.value("scripts", core::Json::array())) {
    // A script without a status counts as not failed. The "Failed:" heading waits for the first
    // failure, so a run without one ends at its summary.
    if (script.value("status", std::string()) != "failed") continue;
    if (first) out << "Failed:\n";
    first = false;
    out << "  " << escape_controls(script.value("script", std::string())) << " on "
        << escape_controls(script.value("container", std::string())) << "\n    "
        << escape_controls(script.value("log", std::string())) << "\n";
  }
}

core::Json run_log_json(const fs::path& folder, const core::Json& run) {
  core::Json report{{"folder", core::utf8_from_path(folder)}};
  // A list written by another version may be anything: its fields are passed on as they are.
  if (run.is_object()) {
    for (const auto& [key, value] : run.items()) {
      // These two keys are set by the report itself; copying them would replace this folder and
      // the report's version with the stored ones.
      if (key != "folder" && key != "version") report[key] = value;
    }
  }
  return report;
}

void LogCommand::run() {
  // An explicit --log-dir wins, and the root then plays no part.
  const fs::path dir =
      log_dir_.empty() ? default_log_dir(store::absolute_root(root_)) : fs::absolute(core::path_from_utf8(log_dir_));
  const auto folder = analysis::last_run_folder(dir);
  if (!folder) {
    throw core::DorvError("No run logs in " + core::utf8_from_path(dir) + ": run with --log-dir to keep them.");
  }
  const core::Json run = core::read_json_file(*analysis::run_list_in(*folder));
  if (json_) return write_json_report(out_, run_log_json(*folder, run));
  write_run_log(*folder, run, out_);
  out_.flush();
}

}  // namespace dorv::cli
