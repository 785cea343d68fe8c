// The `dorv` program: dispatches to its sub-commands and turns a failure
// into a one-line report on standard error with exit status 1.
#include <iostream>
#include <memory>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "cli/failure_report.hpp"

int main(int argc, char** argv) {
  CLI::App app{"Dorv: organise a local data project and run its analysis.", "dorv"};
  app.set_version_flag("--version", "dorv 0.6.2");
  app.require_subcommand(1);
  std::vector<std::unique_ptr<dorv::cli::Command>> commands = dorv::cli::make_commands(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const std::exception& e) {
    dorv::cli::write_failure_report(std::cerr, e);
    return 1;
  }
  return 0;
}
