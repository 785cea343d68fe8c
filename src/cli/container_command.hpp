#pragma once
// `dorv container make PATH [...]` makes a folder a Container;
// `dorv container add PARENT NAME [...]` adds a child Container. Both print
// the Container's id.
#include <iostream>
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "cli/json_report.hpp"
#include "cli/resource_options.hpp"

namespace dorv::cli {

class ContainerMake final : public Command {
 public:
  explicit ContainerMake(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::ostream& out_;
  std::string path_;
  PropertyOptions properties_;
  EditWaitOption wait_;
  JsonOption json_;
};

class ContainerAdd final : public Command {
 public:
  explicit ContainerAdd(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::ostream& out_;
  std::string parent_;
  std::string name_;
  PropertyOptions properties_;
  EditWaitOption wait_;
  JsonOption json_;
};

// The `container` command with its two sub-commands.
class ContainerCommand final : public Command {
 public:
  explicit ContainerCommand(CLI::App* sub, std::ostream& out = std::cout);

 private:
  ContainerMake make_;
  ContainerAdd add_;
};

}  // namespace dorv::cli
