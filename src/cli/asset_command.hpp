#pragma once
// `dorv asset make PATH --file F [...]` makes a folder an Asset;
// `dorv asset add CONTAINER --file F [...]` adds one to a Container. The data
// file stays where it is unless --move or --copy brings it into the Asset's
// folder. Both print the Asset's id.
#include <iostream>
#include <ostream>
#include <string>

#include "cli/command.hpp"
#include "cli/json_report.hpp"
#include "cli/resource_options.hpp"
#include "controller/enums.hpp"
#include "core/json.hpp"

namespace dorv::cli {

// Options of both: the data file and what to do with it.
struct DataFileOptions {
  void declare(CLI::App* sub);
  // The properties with `file` (absolute) and, unless given, `name` after the
  // file; creator as the desktop's file tree writes it. DorvError when the
  // file does not exist.
  core::Json properties(const PropertyOptions& given) const;
  controller::MoveAssetFile move_choice() const;

  std::string file;
  bool move = false;
  bool copy = false;
  std::string creator;
  std::string path_type = "relative";
};

class AssetMake final : public Command {
 public:
  explicit AssetMake(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::ostream& out_;
  std::string path_;
  PropertyOptions properties_;
  DataFileOptions data_;
  EditWaitOption wait_;
  JsonOption json_;
};

class AssetAdd final : public Command {
 public:
  explicit AssetAdd(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::ostream& out_;
  std::string container_;
  PropertyOptions properties_;
  DataFileOptions data_;
  EditWaitOption wait_;
  JsonOption json_;
};

class AssetCommand final : public Command {
 public:
  explicit AssetCommand(CLI::App* sub, std::ostream& out = std::cout);

 private:
  AssetMake make_;
  AssetAdd add_;
};

}  // namespace dorv::cli
