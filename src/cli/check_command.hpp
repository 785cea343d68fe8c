#pragma once
// `dorv check [-r ROOT] [--scripts ...]`: prints the analysis library's
// check of the project, one line per problem naming its path; status 1 when
// there is any.
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/project_check.hpp"
#include "cli/command.hpp"

namespace dorv::cli {

// "{path}: {message}" per problem.
void write_problems(const std::vector<analysis::Problem>& problems, std::ostream& out);

class CheckCommand final : public Command {
 public:
  explicit CheckCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::ostream& out_;
  std::string root_ = ".";
  std::string scripts_;
};

}  // namespace dorv::cli
