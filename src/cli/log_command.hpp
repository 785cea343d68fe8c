#pragma once
// `dorv log [-r ROOT] [--log-dir DIR]`: the last logged run's summary and
// the logs of its failed scripts.
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "cli/json_report.hpp"
#include "core/json.hpp"

namespace dorv::cli {

class LogCommand final : public Command {
 public:
  explicit LogCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::string root_ = ".";
  std::string log_dir_;
  JsonOption json_;
  std::ostream& out_;
};

// The summary line, the folder, and one line per failed script's log.
void write_run_log(const std::filesystem::path& folder, const core::Json& run, std::ostream& out);

// {"version", "folder", then the run's list as it is (root, start, end, summary,
// ran, failed, skipped, up_to_date, containers, scripts)}.
core::Json run_log_json(const std::filesystem::path& folder, const core::Json& run);

}  // namespace dorv::cli
