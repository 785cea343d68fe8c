#include "cli/commands.hpp"

#include "cli/log_command.hpp"
#include "cli/run_command.hpp"
#include "cli/status_command.hpp"
#include "cli/tree_command.hpp"

namespace dorv::cli {

std::vector<std::unique_ptr<Command>> make_commands(CLI::App& app) {
  std::vector<std::unique_ptr<Command>> commands;
  // One line per command: commands.push_back(std::make_unique<X>(app.add_subcommand(...)));
  (void)app;
  commands.push_back(std::make_unique<Run>(
      app.add_subcommand("run", "Run the analysis scripts of a Container tree, children first.")));
  commands.push_back(std::make_unique<StatusCommand>(
      app.add_subcommand("status", "List the Containers that run --changed would run, and why.")));
  commands.push_back(std::make_unique<LogCommand>(
      app.add_subcommand("log", "Show the last logged run's summary and the logs of its failed scripts.")));
  commands.push_back(std::make_unique<TreeCommand>(app.add_subcommand("tree", "Show the Container tree of a project")));
  return commands;
}

}  // namespace dorv::cli
