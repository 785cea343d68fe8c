#pragma once
// `dorv why PATH [--json] [--tree]`: how an Asset (its folder or its data
// file) was made, from its provenance record, and whether it is still current.
#include <iostream>
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "cli/json_report.hpp"

namespace dorv::cli {

class WhyCommand final : public Command {
 public:
  explicit WhyCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::string path_;
  JsonOption json_;
  bool tree_ = false;
  std::ostream& out_;
};

}  // namespace dorv::cli
