#include "cli/subtree_commands.hpp"

#include "cli/resource_options.hpp"
#include "controller/resource_ops/exclude_duplicate.hpp"

namespace dorv::cli {

ExcludeCommand::ExcludeCommand(CLI::App* sub) : Command(sub) {
  sub->add_option("PATH", path_, "The Container to exclude.")->required();
  sub->add_flag("--trash", trash_, "Move the folder to the trash instead of renaming it with \"-removed\".");
  wait_.declare(sub);
}

void ExcludeCommand::run() {
  const auto waiting = wait_.scope();
  controller::exclude_tree(command_line_path(path_), trash_);
}

DuplicateCommand::DuplicateCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("PATH", path_, "The Container to copy.")->required();
  sub->add_flag("--keep-assets", keep_assets_, "Copy its Asset folders too (left out by default).");
  wait_.declare(sub);
}

void DuplicateCommand::run() {
  const auto waiting = wait_.scope();
  const std::string path = command_line_path(path_);
  require_container(path);
  out_ << controller::duplicate_tree(path, !keep_assets_) << std::endl;
}

}  // namespace dorv::cli
