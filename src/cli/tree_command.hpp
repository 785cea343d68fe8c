#pragma once
// `dorv tree -r ROOT [--sort] [--format text|json|dot]`: the Container tree
// of a project, as indented lines, as one JSON document of every Container
// and Asset, or as a Graphviz graph of the Containers and their scripts.
#include <iostream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/run_state.hpp"
#include "cli/command.hpp"
#include "core/json.hpp"
#include "store/local.hpp"

namespace dorv::cli {

class TreeCommand final : public Command {
 public:
  explicit TreeCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::string root_ = ".";
  bool json_ = false;
  bool sort_ = false;
  bool changed_info_ = false;
  std::string format_ = "text";
  std::ostream& out_;
};

// One line per Container in pre-order, indented two spaces per level, with
// its type and tags when it has them: "North  site #coastal  (2 assets, 1 script)".
// `sort` orders siblings by name.
void write_tree_text(const store::LocalContainer& root, std::ostream& out, bool sort = false);

// What colours a graph: Container id -> why it would run; Containers not in
// the map are up to date.
using DotStatus = std::map<std::string, std::string>;

// The reasons of `statuses` (kind, then ": path" when there is one) by Container id.
DotStatus dot_status(const std::vector<analysis::ContainerStatus>& statuses);

// A Graphviz digraph: a box per Container (edges from parent to child), a
// note per script association (dashed when it does not run by itself). With
// `status`, up-to-date Containers are green, the others orange with their reason.
void write_tree_dot(const store::LocalContainer& root, std::ostream& out, bool sort = false,
                    const DotStatus* status = nullptr);

// {"containers": [...], "assets": [...]}: every mapping view in pre-order.
core::Json tree_json(const store::LocalDB& db);
// The same document, indent 4, written as it is produced.
void write_tree_json(const store::LocalDB& db, std::ostream& out);
// The same text for the project at `root`, loaded as a stream: each object is
// kept only as its compact JSON text until the load ends (nothing is written
// when it fails), then written out indented.
void stream_tree_json(const std::string& root, std::ostream& out);

}  // namespace dorv::cli
