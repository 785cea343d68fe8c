/*
 * Makes a folder a Container, or adds a child Container to an existing one. The constructors bind
 * the options to members, which are filled once the command line is parsed. Each run then takes
 * the wait scope, converts the typed path, checks it, calls the controller and passes the result
 * to report_made.
 */
#include "cli/container_command.hpp"

#include "controller/resource_ops/classify.hpp"
#include "controller/resource_ops/create.hpp"

namespace dorv::cli {

ContainerMake::ContainerMake(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("PATH", path_, "Folder to make a Container.")->required();
  properties_.declare(sub);
  wait_.declare(sub);
  json_.declare(sub, "Print what was made as one JSON document instead of its id.");
}

void ContainerMake::run() {
  // Kept in a named local so that the scope lasts until run returns and covers the checks as well
  // as the edit.
  const auto waiting = wait_.scope();
  const std::string path = command_line_path(path_);
  // As the file tree offers it: only for a folder that is no resource yet.
  controller::is_available_resource_path(path);
  report_made(out_, json_, *parser(), "container", controller::to_container(path, properties_.properties()));
}

ContainerAdd::ContainerAdd(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("PARENT", parent_, "The parent Container.")->required();
  sub->add_option("NAME", name_, "Name of the new Container; its folder is named after it.")->required();
  properties_.declare(sub, false);
  wait_.declare(sub);
  json_.declare(sub, "Print what was made as one JSON document instead of its id.");
}

void ContainerAdd::run() {
  const auto waiting = wait_.scope();
  const std::string parent = command_line_path(parent_);
  // Both checks stand before add_child, so a refused parent or name ends the command before the
  // child is added.
  require_container(parent);
  refuse_folder_name(parent, name_);
  core::Json properties = properties_.properties();
  // Set after the options are read, so NAME replaces a "name" among them.
  properties["name"] = name_;
  report_made(out_, json_, *parser(), "container", controller::add_child(parent, name_, properties));
}

ContainerCommand::ContainerCommand(CLI::App* sub, std::ostream& out)
    : Command(sub), make_(sub->add_subcommand("make", "Make a folder a Container; prints its id."), out),
      add_(sub->add_subcommand("add", "Add a child Container to a Container; prints its id."), out) {
  sub->require_subcommand(1);
}

}  // namespace dorv::cli
