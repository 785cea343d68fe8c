#pragma once
// `dorv new PATH [--name NAME ...]`: makes a folder (created when missing) a
// root Container and prints its id.
#include <iostream>
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "cli/json_report.hpp"
#include "cli/resource_options.hpp"

namespace dorv::cli {

class NewCommand final : public Command {
 public:
  explicit NewCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::ostream& out_;
  std::string path_;
  PropertyOptions properties_;
  EditWaitOption wait_;
  JsonOption json_;
};

}  // namespace dorv::cli
