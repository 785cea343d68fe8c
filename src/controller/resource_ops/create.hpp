#pragma once
// Making folders Containers and Assets, and adding new ones.
#include <optional>
#include <string>

#include "controller/enums.hpp"
#include "controller/resource_ops/choices.hpp"
#include "core/json.hpp"

namespace dorv::controller {

// Where the keys of a written resource file go (see to_resource).
enum class KeyOrder { defaults_first, as_given };

// Writes the resource file of a folder: defaults (created, name, type,
// description, tags, metadata, and file for an Asset), the properties on
// top, cleaned: with `defaults_first` a given key takes the default's place
// and other keys follow; with `as_given` (an object saved over its stored
// file) the given order stays and a default the keys lack goes before the
// first given key that follows it among the defaults. With a rename choice and an existing resource file, the
// folder then takes the name of the chosen property (unique among its
// siblings) and the new path is returned. An empty chosen property, or a
// folder already named as a numbered variant of it (B-1 beside B), keeps the
// folder's name.
// Refusals: DorvError "Only directories can be made resources.", "Resource is
// already of a different kind.", "More than one resource type found.".
std::string to_resource(const std::string& path, Resource kind, const core::Json& properties = core::Json::object(),
                        RenameChoice rename_folder = false, KeyOrder order = KeyOrder::defaults_first);

// The path a save with a rename choice after `property` gives the folder
// (see to_resource); `path` itself when it keeps its name.
std::string renamed_folder_target(const std::string& path, const core::Json& properties, const std::string& property);

std::string to_container(const std::string& path, const core::Json& properties = core::Json::object(),
                         RenameChoice rename_folder = false, KeyOrder order = KeyOrder::defaults_first);

// A new folder get_id(parent, name, properties) made a resource of the kind.
std::string add_resource(const std::string& parent, Resource kind,
                         const std::optional<std::string>& name = std::nullopt,
                         const core::Json& properties = core::Json::object());

std::string add_child(const std::string& parent, const std::optional<std::string>& name = std::nullopt,
                      const core::Json& properties = core::Json::object());

// Makes a folder an Asset of the data file named by the properties' `file`
// (required: core::KeyError). With `move` or `copy` the file lands in the
// folder and is recorded by name; with `false` it stays and is recorded in
// the requested form. A file to move or copy that is not there is refused
// (OsError, not found, naming it) before anything is written.
std::string to_asset(const std::string& path, const core::Json& properties = core::Json::object(),
                     MoveChoice move_file = MoveAssetFile::move, PathType path_type = PathType::relative,
                     const std::string& root = "", RenameChoice rename_folder = false,
                     KeyOrder order = KeyOrder::defaults_first);

std::string add_asset(const std::string& parent, const std::optional<std::string>& name = std::nullopt,
                      const core::Json& properties = core::Json::object(), MoveChoice move_file = MoveAssetFile::move,
                      PathType path_type = PathType::relative, const std::string& root = "");

}  // namespace dorv::controller
