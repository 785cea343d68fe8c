/*
 * Declares the argument and options that describe a new project, then makes the folder, turns it
 * into a Container and reports its id.
 */
#include "cli/new_command.hpp"

#include <filesystem>

#include "controller/resource_ops/classify.hpp"
#include "controller/resource_ops/create.hpp"
#include "core/paths.hpp"

namespace dorv::cli {

NewCommand::NewCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("PATH", path_, "Folder of the project (created when missing).")->required();
  properties_.declare(sub);
  wait_.declare(sub);
  json_.declare(sub, "Print what was made as one JSON document instead of its id.");
}

// The properties are read before the folder is made, so an exception while reading them leaves no
// new folder behind.
void NewCommand::run() {
  const auto waiting = wait_.scope();
  const std::string path = command_line_path(path_);
  const core::Json properties = properties_.properties();
  // Makes missing parent folders too, and is no error when the folder already exists.
  std::filesystem::create_directories(core::path_from_utf8(path));
  controller::is_available_resource_path(path);
  const std::string id = controller::to_container(path, properties);
  report_made(out_, json_, *parser(), "container", id);
}

}  // namespace dorv::cli
