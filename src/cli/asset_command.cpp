/*
 * Makes Assets from a data file, either out of a folder or inside a Container. Both commands share
 * DataFileOptions and take the same path: open the wait scope, check the target, build the
 * properties, and only then defer signals and let the controller do the work. The controller's id
 * is what gets reported, and under --json the `file` entry is read back from the Asset's own
 * record. AssetCommand itself only groups the two.
 */
#include "cli/asset_command.hpp"

#include <filesystem>

#include "controller/dorv_error.hpp"
#include "controller/resource_ops/classify.hpp"
#include "controller/resource_ops/create.hpp"
#include "core/deferred_signals.hpp"
#include "core/paths.hpp"
#include "format/names.hpp"

namespace dorv::cli {

// The parser writes into these fields through references, so the object must stay in place until
// parsing is done. Giving both --move and --copy is a parse error.
void DataFileOptions::declare(CLI::App* sub) {
  sub->add_option("--file", file, "The Asset's data file.")->required();
  auto* move_flag = sub->add_flag("--move", move, "Move the data file into the Asset's folder.");
  auto* copy_flag = sub->add_flag("--copy", copy, "Copy the data file into the Asset's folder.");
  move_flag->excludes(copy_flag);
  sub->add_option("--creator", creator, "Who made the Asset (default: empty).");
  declare_path_type(sub, path_type,
                    "How a data file left in place is recorded: relative (to the Asset's folder, the default), "
                    "absolute, or root (root:/ and the path from the project root).");
}

// Builds on the properties of the shared options, then sets file, creator and creator_type over
// whatever they held. A name that is missing or empty is derived from the data file. With the
// error_code overload a failed lookup counts as "not a file", so a missing path and a folder end
// in the same DorvError.
core::Json DataFileOptions::properties(const PropertyOptions& given) const {
  const std::string source = command_line_path(file);
  std::error_code error;
  if (!std::filesystem::is_regular_file(core::path_from_utf8(source), error)) {
    throw controller::DorvError(source + " is not a file.");
  }
  core::Json properties = given.properties();
  if (!given.name() || given.name()->empty()) properties["name"] = controller::default_name_from_file(source);
  properties["file"] = source;
  properties["creator"] = creator;
  properties["creator_type"] = "user";
  return properties;
}

// The parser lets at most one flag through, so the order of the tests does not matter; with
// neither, the data file stays in place.
controller::MoveAssetFile DataFileOptions::move_choice() const {
  if (move) return controller::MoveAssetFile::move;
  if (copy) return controller::MoveAssetFile::copy;
  return controller::MoveAssetFile::false_;
}

namespace {

// The data file as the new Asset's `_asset.json` records it (only read for --json).
core::Json recorded_file(const std::string& id) {
  // A record that is not an object or has no `file` gives null, so the --json document keeps the
  // key either way.
  const core::Json object = core::read_json_file(core::path_from_utf8(id) / format::asset_file_name);
  return object.is_object() && object.contains("file") ? object["file"] : core::Json(nullptr);
}

}  // namespace

AssetMake::AssetMake(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("PATH", path_, "Folder to make an Asset.")->required();
  properties_.declare(sub);
  data_.declare(sub);
  wait_.declare(sub);
  json_.declare(sub, "Print what was made as one JSON document instead of its id.");
}

void AssetMake::run() {
  // Held in a named variable so that the scope lasts until run() returns; a discarded temporary
  // would end on this line.
  const auto waiting = wait_.scope();
  const std::string path = command_line_path(path_);
  controller::is_available_resource_path(path);
  const core::Json properties = data_.properties(properties_);
  // A stop during the copy undoes it, then ends the program as the signal would.
  const core::DeferredSignals deferred;
  const std::string id = controller::to_asset(path, properties, data_.move_choice(), path_type_named(data_.path_type),
                                              project_root_of(path));
  report_made(out_, json_, *parser(), "asset", id,
              json_ ? core::Json{{"file", recorded_file(id)}} : core::Json::object());
}

AssetAdd::AssetAdd(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("CONTAINER", container_, "The Container to add the Asset to.")->required();
  properties_.declare(sub);
  data_.declare(sub);
  wait_.declare(sub);
  json_.declare(sub, "Print what was made as one JSON document instead of its id.");
}

void AssetAdd::run() {
  const auto waiting = wait_.scope();
  const std::string container = command_line_path(container_);
  require_container(container);
  const core::Json properties = data_.properties(properties_);
  // properties() has filled in a name even when none was given, so the same text serves for the
  // folder check and the creation.
  const std::string name = properties["name"].get<std::string>();
  refuse_folder_name(container, name);
  // Starts after the checks, so only the creation and the report run with signals deferred.
  const core::DeferredSignals deferred;
  const std::string id = controller::add_asset(container, name, properties, data_.move_choice(),
                                               path_type_named(data_.path_type), project_root_of(container));
  report_made(out_, json_, *parser(), "asset", id,
              json_ ? core::Json{{"file", recorded_file(id)}} : core::Json::object());
}

// Constructing each member registers its sub-command and binds a handler to that member's address.
// This class keeps the base's empty run(), so exactly one sub-command is required; otherwise a
// bare `dorv asset` would do nothing and succeed.
AssetCommand::AssetCommand(CLI::App* sub, std::ostream& out)
    : Command(sub), make_(sub->add_subcommand("make", "Make a folder an Asset of a data file; prints its id."), out),
      add_(sub->add_subcommand("add", "Add an Asset of a data file to a Container; prints its id."), out) {
  sub->require_subcommand(1);
}

}  // namespace dorv::cli
