#include "cli/tree_command.hpp"

#include <filesystem>

namespace dorv::cli {
namespace fs = std::filesystem;

namespace {

std::string counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string display_name(const store::LocalContainer& container) {
  const core::Json* name = container.find("name");
  if (name && name->is_string()) return name->get<std::string>();
  return name ? name->dump() : fs::path(container.path()).filename().string();
}

void write_line(const store::LocalContainer& container, std::size_t depth, std::ostream& out) {
  out << std::string(2 * depth, ' ') << display_name(container) << "  ("
      << counted(container.assets().size(), "asset") << ", " << counted(container.scripts().size(), "script")
      << ")\n";
  for (const auto& child : container.children()) write_line(*child, depth + 1, out);
}

}  // namespace

TreeCommand::TreeCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("-r,--root", root_, "Project root folder (a Container)")->required();
  sub->add_flag("--json", json_, "Print every Container and Asset as one JSON document");
}

void TreeCommand::run() {
  // Ids are absolute paths whatever form the root was given in.
  const store::LocalDB db(fs::absolute(fs::path(root_)).string());
  if (json_) {
    out_ << tree_json(db).dump(4, ' ', false, core::Json::error_handler_t::replace) << "\n";
  } else {
    write_tree_text(*db.root_container(), out_);
  }
  out_.flush();
}

void write_tree_text(const store::LocalContainer& root, std::ostream& out) { write_line(root, 0, out); }

core::Json tree_json(const store::LocalDB& db) {
  core::Json containers = core::Json::array();
  for (const auto& container : db.containers().objects()) containers.push_back(container->to_json());
  core::Json assets = core::Json::array();
  for (const auto& asset : db.assets().objects()) assets.push_back(asset->to_json());
  return core::Json{{"containers", std::move(containers)}, {"assets", std::move(assets)}};
}

}  // namespace dorv::cli
