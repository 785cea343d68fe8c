// The `dorv` program: dispatches to its sub-commands and turns a failure
// into a failure report on standard error with exit status 1.
#include <memory>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command.hpp"
#include "cli/commands.hpp"
#include "cli/program.hpp"

int main(int argc, char** argv) {
  CLI::App app{"Dorv: organise a local data project and run its analysis.", "dorv"};
  app.set_version_flag("--version", "dorv 0.6.2");
  app.require_subcommand(1);
  std::vector<std::unique_ptr<dorv::cli::Command>> commands = dorv::cli::make_commands(app);
  return dorv::cli::run_program(app, argc, argv);
}
