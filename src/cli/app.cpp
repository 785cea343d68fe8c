#include "cli/app.hpp"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "cli/default_root.hpp"
#include "cli/failure_report.hpp"
#include "cli/program.hpp"
#include "core/version.hpp"

namespace dorv::cli {

int dorv_main(const std::vector<std::string>& args) {
  CLI::App app{"Dorv: organise a local data project and run its analysis.", "dorv"};
  app.set_version_flag("--version", "dorv " + std::string(core::version));
  app.require_subcommand(1);
  std::vector<std::unique_ptr<Command>> commands;
  try {
    // A build whose default back-end is not registered stops here, saying so.
    commands = make_commands(app);
    apply_default_roots(app);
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
