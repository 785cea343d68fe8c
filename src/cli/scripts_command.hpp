#pragma once
// `dorv scripts set|add|remove CONTAINER SCRIPT... [--priority N]
// [--no-autorun] [--path-type ...]`: a Container's script associations.
// `set` replaces them, `add` merges (a script already listed takes the new
// priority and autorun), `remove` drops the scripts given.
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "cli/json_report.hpp"
#include "cli/resource_options.hpp"
#include "controller/enums.hpp"

namespace dorv::cli {

class ScriptsChange final : public Command {
 public:
  enum class Action { set, add, remove };
  ScriptsChange(CLI::App* sub, Action action, std::ostream& out = std::cout);
  void run() override;

 private:
  // With --json: the report of the Container and the scripts given.
  void report_changed(const std::string& container, const std::vector<std::string>& scripts) const;
  Action action_;
  std::string container_;
  std::vector<std::string> scripts_;
  std::string priority_ = "0";
  bool no_autorun_ = false;
  std::string path_type_ = "root";
  EditWaitOption wait_;
  JsonOption json_;
  std::ostream& out_;
};

class ScriptsCommand final : public Command {
 public:
  explicit ScriptsCommand(CLI::App* sub, std::ostream& out = std::cout);

 private:
  ScriptsChange set_;
  ScriptsChange add_;
  ScriptsChange remove_;
};

}  // namespace dorv::cli
