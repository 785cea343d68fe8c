#include "cli/app.hpp"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "cli/failure_report.hpp"
#include "cli/program.hpp"

namespace dorv::cli {

int dorv_main(const std::vector<std::string>& args) {
  CLI::App app;
  std::vector<std::unique_ptr<Command>> commands;
  try {
    // A build whose default back-end is not registered stops here, saying so.
    commands = make_program(app);
  } catch (const std::exception& e) {
    write_failure_report(std::cerr, e);
    return 1;
  }
  // The parser takes argv's form: mutable texts and a terminating null.
  std::vector<std::string> texts = args.empty() ? std::vector<std::string>{"dorv"} : args;
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  return run_program(app, static_cast<int>(texts.size()), argv.data());
}

}  // namespace dorv::cli
