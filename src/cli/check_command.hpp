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
#include "cli/json_report.hpp"

namespace dorv::cli {

// "{path}: {message}" per problem.
void write_problems(const std::vector<analysis::Problem>& problems, std::ostream& out);

// {"version", "problems": [{"path", "message"}], "containers", "assets", "scripts"}.
core::Json check_json(const analysis::CheckReport& report);

class CheckCommand final : public Command {
 public:
  explicit CheckCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::ostream& out_;
  std::string root_ = ".";
  std::string scripts_;
  JsonOption json_;
};

}  // namespace dorv::cli
