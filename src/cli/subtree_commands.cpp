/*
 * Runs two edits on a whole Container subtree, excluding it and copying it. Both commands enter
 * the wait scope, resolve the path, call the controller and report afterwards, so a controller
 * call that throws leaves nothing printed.
 */
#include "cli/subtree_commands.hpp"

#include "cli/resource_options.hpp"
#include "controller/resource_ops/exclude_duplicate.hpp"

namespace dorv::cli {

ExcludeCommand::ExcludeCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("PATH", path_, "The Container to exclude.")->required();
  sub->add_flag("--trash", trash_, "Move the folder to the trash instead of renaming it with \"-removed\".");
  wait_.declare(sub);
  json_.declare(sub, "Print the Container excluded as one JSON document.");
}

void ExcludeCommand::run() {
  // Held in a named variable so that the scope lasts until run() returns; a temporary would end on
  // this line, before the edit.
  const auto waiting = wait_.scope();
  const std::string path = command_line_path(path_);
  controller::exclude_tree(path, trash_);
  if (!json_) return;
  EditReport report;
  report.changed.push_back(resource_entry("container", path, {{"excluded", trash_ ? "trash" : "renamed"}}));
  write_edit_report(out_, *parser(), report);
}

DuplicateCommand::DuplicateCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("PATH", path_, "The Container to copy.")->required();
  sub->add_flag("--keep-assets", keep_assets_, "Copy its Asset folders too (left out by default).");
  wait_.declare(sub);
  json_.declare(sub, "Print the copy made as one JSON document instead of its id.");
}

void DuplicateCommand::run() {
  const auto waiting = wait_.scope();
  const std::string path = command_line_path(path_);
  require_container(path);
  // The controller's flag is the opposite of the option, hence the negation. The source path is
  // added for the JSON form alone.
  report_made(out_, json_, *parser(), "container", controller::duplicate_tree(path, !keep_assets_),
              json_ ? core::Json{{"copy_of", path}} : core::Json::object());
}

}  // namespace dorv::cli
