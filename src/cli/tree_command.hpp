#pragma once
// `dorv tree -r ROOT [--json]`: the Container tree of a project, as indented
// lines or as one JSON document of every Container and Asset.
#include <iostream>
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "core/json.hpp"
#include "store/local.hpp"

namespace dorv::cli {

class TreeCommand final : public Command {
 public:
  explicit TreeCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::string root_;
  bool json_ = false;
  std::ostream& out_;
};

// One line per Container in pre-order, indented two spaces per level:
// "Demo study  (2 assets, 1 script)".
void write_tree_text(const store::LocalContainer& root, std::ostream& out);

// {"containers": [...], "assets": [...]}: every mapping view in pre-order.
core::Json tree_json(const store::LocalDB& db);
// The same document, indent 4, written as it is produced.
void write_tree_json(const store::LocalDB& db, std::ostream& out);

}  // namespace dorv::cli
