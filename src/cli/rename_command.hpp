#pragma once
// `dorv rename PATH NEW-NAME [--dry-run]` renames the folder of a Container
// or Asset, sets its name to NEW-NAME as a renaming save in the desktop
// does, and rewrites every stored path of the project that led into it;
// one line for the rename and one per rewritten file.
#include <iostream>
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "cli/json_report.hpp"
#include "cli/resource_options.hpp"

namespace dorv::cli {

class RenameCommand final : public Command {
 public:
  explicit RenameCommand(CLI::App* sub, std::ostream& out = std::cout, std::ostream& err = std::cerr);
  void run() override;

 private:
  std::ostream& out_;
  std::ostream& err_;
  std::string path_;
  std::string name_;
  bool dry_run_ = false;
  EditWaitOption wait_;
  JsonOption json_;
};

}  // namespace dorv::cli
