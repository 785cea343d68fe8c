#pragma once
// `dorv exclude PATH [--trash]` takes a Container's subtree out of the
// project (renamed "-removed", or moved to the trash); `dorv duplicate PATH
// [--keep-assets]` copies it beside itself and prints the copy's id.
#include <iostream>
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "cli/json_report.hpp"
#include "cli/resource_options.hpp"

namespace dorv::cli {

class ExcludeCommand final : public Command {
 public:
  explicit ExcludeCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::string path_;
  bool trash_ = false;
  EditWaitOption wait_;
  JsonOption json_;
  std::ostream& out_;
};

class DuplicateCommand final : public Command {
 public:
  explicit DuplicateCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::ostream& out_;
  std::string path_;
  bool keep_assets_ = false;
  EditWaitOption wait_;
  JsonOption json_;
};

}  // namespace dorv::cli
