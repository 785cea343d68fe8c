#pragma once
// `dorv status --run [ID] [-r ROOT]`: each job of a Slurm run (the latest
// without an id) and its state. `dorv cancel [--run ID] [-r ROOT]` cancels
// the jobs of a run that have not ended.
#include <iostream>
#include <ostream>
#include <string>

#include "cli/command.hpp"

namespace dorv::cli {

class SlurmStatusCommand final : public Command {
 public:
  explicit SlurmStatusCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::string root_ = ".";
  std::string run_;
  std::ostream& out_;
};

class CancelCommand final : public Command {
 public:
  explicit CancelCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::string root_ = ".";
  std::string run_;
  std::ostream& out_;
};

}  // namespace dorv::cli
