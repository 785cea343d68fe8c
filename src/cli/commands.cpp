/*
 * Builds the command line of the program on one CLI::App. make_program sets what belongs to the
 * program itself, calls make_commands for the sub-commands, and then gives their --root options a
 * default. Each Command object receives the parser that add_subcommand returns and declares its
 * options on it. CLI11 writes parsed values into variables bound by reference, and the commands
 * bind their own members, so the returned vector has to stay alive while `app` is parsed and the
 * chosen command runs.
 */
#include "cli/commands.hpp"

#include "cli/asset_command.hpp"
#include "cli/cancel_command.hpp"
#include "cli/check_command.hpp"
#include "cli/completion.hpp"
#include "cli/container_command.hpp"
#include "cli/default_root.hpp"
#include "cli/find_command.hpp"
#include "cli/export_command.hpp"
#include "cli/log_command.hpp"
#include "cli/manual.hpp"
#include "cli/new_command.hpp"
#include "cli/rename_command.hpp"
#include "cli/run_command.hpp"
#include "cli/scripts_command.hpp"
#include "cli/status_command.hpp"
#include "cli/subtree_commands.hpp"
#include "cli/tree_command.hpp"
#include "core/version.hpp"
#include "cli/why_command.hpp"

namespace dorv::cli {

// `app` owns the sub-parsers and the Command objects only point at them, so `app` must outlive the
// vector.
std::vector<std::unique_ptr<Command>> make_commands(CLI::App& app) {
  std::vector<std::unique_ptr<Command>> commands;
  // One line per command: commands.push_back(std::make_unique<X>(app.add_subcommand(...)));
  (void)app;
  // The order of these calls is also the order in which the help lists the commands.
  commands.push_back(std::make_unique<Run>(
      app.add_subcommand("run", "Run the analysis scripts of a Container tree, children first.")));
  commands.push_back(std::make_unique<StatusCommand>(app.add_subcommand(
      "status", "List the Containers that run --changed would run, and why; with --run, a Slurm run's jobs.")));
  commands.push_back(std::make_unique<LogCommand>(
      app.add_subcommand("log", "Show the last logged run's summary and the logs of its failed scripts.")));
  commands.push_back(std::make_unique<TreeCommand>(app.add_subcommand("tree", "Show the Container tree of a project")));
  commands.push_back(std::make_unique<CheckCommand>(app.add_subcommand("check", "Check a project before a run.")));
  commands.push_back(std::make_unique<NewCommand>(app.add_subcommand("new", "Make a folder a root Container.")));
  commands.push_back(std::make_unique<ContainerCommand>(app.add_subcommand("container", "Make or add Containers.")));
  commands.push_back(std::make_unique<AssetCommand>(app.add_subcommand("asset", "Make or add Assets.")));
  commands.push_back(std::make_unique<ScriptsCommand>(app.add_subcommand("scripts", "Change a Container's scripts.")));
  commands.push_back(
      std::make_unique<ExcludeCommand>(app.add_subcommand("exclude", "Take a Container out of the project.")));
  commands.push_back(std::make_unique<RenameCommand>(app.add_subcommand(
      "rename", "Rename a Container's or Asset's folder and the stored paths that lead into it.")));
  commands.push_back(std::make_unique<DuplicateCommand>(app.add_subcommand("duplicate", "Copy a Container tree.")));
  commands.push_back(std::make_unique<FindCommand>(
      app.add_subcommand("find", "Print the Assets (or Containers) that match a query, one id per line.")));
  commands.push_back(std::make_unique<CancelCommand>(
      app.add_subcommand("cancel", "Cancel the jobs of a Slurm run that have not ended.")));
  commands.push_back(std::make_unique<WhyCommand>(
      app.add_subcommand("why", "Show how an Asset was made and whether it is still current.")));
  commands.push_back(std::make_unique<ExportCommand>(
      app.add_subcommand("export", "Write a project or subtree as an RO-Crate research object.")));
  // The script is built from the parser when the command runs, so a command declared after this
  // one, such as help, is in it too.
  commands.push_back(std::make_unique<CompletionCommand>(
      app.add_subcommand("completion", "Print a shell completion script for bash, zsh or fish.")));
  commands.push_back(std::make_unique<HelpCommand>(app.add_subcommand("help", "Show the manual page of a command.")));
  return commands;
}

std::vector<std::unique_ptr<Command>> make_program(CLI::App& app) {
  // Without a name set here CLI11 would take argv[0], and the help would change with the way the
  // program was called.
  app.name("dorv");
  app.description("Dorv: organise a local data project and run its analysis.");
  app.set_version_flag("--version", "dorv " + std::string(core::version));
  // Exactly one sub-command: `dorv` alone is a parse error.
  app.require_subcommand(1);
  auto commands = make_commands(app);
  // Has to follow make_commands: it walks the sub-commands that exist at this moment, and one
  // added later would get no default for its --root.
  apply_default_roots(app);
  return commands;
}

}  // namespace dorv::cli
