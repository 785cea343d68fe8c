#pragma once
// `dorv check [-r ROOT] [--scripts ...]`: what would make a run go wrong or
// leave part of the project out, found before a long analysis starts. One
// line per problem, naming its path; status 1 when there is any.
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "core/json.hpp"

namespace dorv::cli {

struct Problem {
  std::string path;
  std::string message;
};

struct CheckReport {
  std::vector<Problem> problems;
  std::size_t containers = 0;
  std::size_t assets = 0;
  std::size_t scripts = 0;
};

// Walks the tree the way the loader does (object files, sub-folders of
// Containers, notes, `_scripts.json`), reading nothing through it so that
// every problem is found, not only the first. `scripts` is what `--scripts`
// gives (null for none): each path must name a script of the project.
CheckReport check_project(const std::string& root, const core::Json& scripts = nullptr);

// "{path}: {message}" per problem.
void write_problems(const std::vector<Problem>& problems, std::ostream& out);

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
