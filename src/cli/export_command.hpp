#pragma once
// `dorv export --ro-crate DIR [-r SUBTREE] [--metadata-only] [--hard-link]`:
// the project, or a subtree, as an RO-Crate research object.
#include <iostream>
#include <ostream>
#include <string>

#include "cli/command.hpp"

namespace dorv::cli {

class ExportCommand final : public Command {
 public:
  explicit ExportCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::string root_ = ".";
  std::string crate_;
  bool metadata_only_ = false;
  bool hard_link_ = false;
  std::ostream& out_;
};

}  // namespace dorv::cli
