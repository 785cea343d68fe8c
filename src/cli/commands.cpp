#include "cli/commands.hpp"

#include "cli/run_command.hpp"
#include "cli/slurm_status_command.hpp"
#include "cli/tree_command.hpp"

namespace dorv::cli {

std::vector<std::unique_ptr<Command>> make_commands(CLI::App& app) {
  std::vector<std::unique_ptr<Command>> commands;
  // One line per command: commands.push_back(std::make_unique<X>(app.add_subcommand(...)));
  (void)app;
  commands.push_back(std::make_unique<Run>(
      app.add_subcommand("run", "Run the analysis scripts of a Container tree, children first.")));
  commands.push_back(std::make_unique<TreeCommand>(app.add_subcommand("tree", "Show the Container tree of a project")));
  commands.push_back(std::make_unique<SlurmStatusCommand>(
      app.add_subcommand("status", "Show the jobs of a Slurm run and their states.")));
  commands.push_back(std::make_unique<CancelCommand>(
      app.add_subcommand("cancel", "Cancel the jobs of a Slurm run that have not ended.")));
  return commands;
}

}  // namespace dorv::cli
