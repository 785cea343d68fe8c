#pragma once
// `dorv status [-r ROOT] [--json] [--scripts LIST]`: the Containers that
// `dorv run --changed` would run, each with why, and those holding a project
// file that cannot be read ("cannot be read: FILE: REASON"); exit status 0
// when the list is empty, 1 when not. `dorv status --run [ID]`: each job of
// a Slurm run (the latest without an id) and its state.
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/run_state.hpp"
#include "cli/command.hpp"
#include "core/json.hpp"

namespace dorv::cli {

class StatusCommand final : public Command {
 public:
  explicit StatusCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  // What --changed would run, out-of-date Containers with scripts only, and
  // every Container holding a file that cannot be read.
  std::vector<analysis::ContainerStatus> out_of_date() const;

  std::string root_ = ".";
  std::string scripts_;
  bool json_ = false;
  std::string run_;
  CLI::Option* run_option_ = nullptr;
  std::ostream& out_;
};

// One line per Container: "site-a/day1: file changed: site-a/day1/readings.csv"
// ("." for the root), or a line saying that nothing would run.
void write_status_text(const std::vector<analysis::ContainerStatus>& statuses, std::ostream& out);

// {"out_of_date": [{"container": ID, "path": RELATIVE, "reason": KIND, "file": PATH}, ...]}
core::Json status_json(const std::vector<analysis::ContainerStatus>& statuses);

}  // namespace dorv::cli
