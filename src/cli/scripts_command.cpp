/*
 * Edits the list of scripts recorded for a Container. ScriptsCommand holds three ScriptsChange
 * objects that differ in their action, and the command line must pick exactly one. A change
 * resolves the Container and the script paths, then either removes those paths at once or checks
 * the priority and each file before handing associations to the controller. The report comes last,
 * and just with --json, so an edit that throws prints no report.
 */
#include "cli/scripts_command.hpp"

#include <filesystem>

#include "cli/resource_options.hpp"
#include "cli/usage_error.hpp"
#include "controller/dorv_error.hpp"
#include "controller/resource_ops/scripts.hpp"
#include "core/paths.hpp"
#include "format/stored_paths.hpp"

namespace dorv::cli {

ScriptsChange::ScriptsChange(CLI::App* sub, Action action, std::ostream& out)
    : Command(sub), action_(action), out_(out) {
  sub->add_option("CONTAINER", container_, "The Container.")->required();
  sub->add_option("SCRIPT", scripts_, "Script paths (relative to the working directory, or root:/...).")->required();
  wait_.declare(sub);
  json_.declare(sub, "Print the Container and the scripts changed as one JSON document.");
  // The options below are not declared for remove, so the parser refuses them there and their
  // members keep the defaults, which run() does not read on that path.
  if (action == Action::remove) return;
  sub->add_option("--priority", priority_, "Priority of the scripts: lower priorities run first (default 0).");
  sub->add_flag("--no-autorun", no_autorun_, "Record the scripts without running them in evaluations.");
  declare_path_type(sub, path_type_,
                    "How the scripts are recorded: root (root:/ and the path from the project root, the "
                    "default), relative (to the Container's folder) or absolute.");
}

void ScriptsChange::report_changed(const std::string& container, const std::vector<std::string>& scripts) const {
  if (!json_) return;
  // Absolute, whatever form each was given or is stored in.
  core::Json paths = core::Json::array();
  const std::string root = project_root_of(container);
  for (const std::string& script : scripts) paths.push_back(format::absolute_file_path(script, container, root));
  EditReport report;
  report.changed.push_back(resource_entry("container", container, {{"scripts", paths}}));
  write_edit_report(out_, *parser(), report);
}

void ScriptsChange::run() {
  const auto waiting = wait_.scope();
  const std::string container = command_line_path(container_);
  require_container(container);
  const std::string root = project_root_of(container);
  std::vector<std::string> paths;
  // Converted once here, so the edit and the report work from the same stored form of each path.
  for (const std::string& script : scripts_) paths.push_back(command_line_stored_path(script));
  // Taken before the file check below, so that check does not stop the removal of a script whose
  // file is already gone.
  if (action_ == Action::remove) {
    controller::remove_scripts(container, paths, root);
    return report_changed(container, paths);
  }

  // Starts as null and stays null when parsing throws, so one test refuses both bad JSON and JSON
  // of another type: high does not parse, "3" with its quotes parses to a string, and both end in
  // UsageError, while -1 and 2.5 pass.
  core::Json priority;
  try {
    priority = core::parse_json(priority_, "--priority");
  } catch (const core::Json::exception&) {  // not JSON, or a number out of range (1e400)
  }
  if (!priority.is_number()) throw UsageError("--priority takes a number, not '" + priority_ + "'");
  core::Json associations = core::Json::array();
  for (const std::string& path : paths) {
    // Recording a script that is not there would fail only when the run reaches it.
    const std::string absolute = format::absolute_file_path(path, container, root);
    // With an error code the test returns false instead of throwing, so a path that cannot be
    // examined gets the same message as a missing one.
    std::error_code error;
    if (!std::filesystem::is_regular_file(core::path_from_utf8(absolute), error)) {
      throw controller::DorvError(absolute + " is not a file.");
    }
    associations.push_back(
        {{"script", path}, {"priority", priority}, {"autorun", !no_autorun_}, {"path_type", path_type_}});
  }
  // Reached after the loop has accepted each path: one missing file among several stops the
  // command before the controller is called.
  if (action_ == Action::set) {
    controller::set_scripts(container, associations, root);
  } else {
    controller::add_scripts(container, associations, root);
  }
  report_changed(container, paths);
}

ScriptsCommand::ScriptsCommand(CLI::App* sub, std::ostream& out)
    : Command(sub), set_(sub->add_subcommand("set", "Replace a Container's scripts."), ScriptsChange::Action::set, out),
      add_(sub->add_subcommand("add", "Add scripts to a Container (a listed script is updated)."),
           ScriptsChange::Action::add, out),
      remove_(sub->add_subcommand("remove", "Remove scripts from a Container."), ScriptsChange::Action::remove, out) {
  sub->require_subcommand(1);
}

}  // namespace dorv::cli
