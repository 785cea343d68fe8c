#pragma once
// `dorv cancel [--run ID] [-r ROOT]`: cancels the jobs of a Slurm run (the
// latest without an id) that have not ended.
#include <iostream>
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "cli/json_report.hpp"

namespace dorv::cli {

class CancelCommand final : public Command {
 public:
  explicit CancelCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::string root_ = ".";
  std::string run_;
  JsonOption json_;
  std::ostream& out_;
};

}  // namespace dorv::cli
