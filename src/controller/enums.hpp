#pragma once
// The controller's enumerations. Members that are C++ keywords carry a
// trailing underscore; their table name is the plain word ("false").
#include <array>
#include <string_view>

#include "controller/enum_table.hpp"
#include "format/stored_paths.hpp"

namespace dorv::controller {

// The kind of a path inside a project.
enum class Resource { standard_resource, container, asset, script, notes, note };

template <>
struct EnumInfo<Resource> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "Resource";
  static constexpr std::array<EnumEntry<Resource, Value>, 6> entries{{
      {Resource::standard_resource, "standard_resource", "standard_resource"},
      {Resource::container, "container", "container"},
      {Resource::asset, "asset", "asset"},
      {Resource::script, "script", "script"},
      {Resource::notes, "notes", "notes"},
      {Resource::note, "note", "note"},
  }};
};

// The type of one metadata value as the metadata editor offers it.
enum class MetadataType { string, number, boolean, object };

template <>
struct EnumInfo<MetadataType> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "MetadataType";
  static constexpr std::array<EnumEntry<MetadataType, Value>, 4> entries{{
      {MetadataType::string, "string", "string"},
      {MetadataType::number, "number", "number"},
      {MetadataType::boolean, "boolean", "boolean"},
      {MetadataType::object, "object", "object"},
  }};
};

// How a stored file path is written (the format's path forms).
using PathType = format::PathForm;

template <>
struct EnumInfo<PathType> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "PathType";
  static constexpr std::array<EnumEntry<PathType, Value>, 3> entries{{
      {PathType::root, "root", "root"},
      {PathType::relative, "relative", "relative"},
      {PathType::absolute, "absolute", "absolute"},
  }};
};

// The fields a project-tree node can preview, in the order the combo box lists them.
enum class ContainerFields { type, tags, description, metadata, assets, scripts, notes };

template <>
struct EnumInfo<ContainerFields> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "ContainerFields";
  static constexpr std::array<EnumEntry<ContainerFields, Value>, 7> entries{{
      {ContainerFields::type, "type", "type"},
      {ContainerFields::tags, "tags", "tags"},
      {ContainerFields::description, "description", "description"},
      {ContainerFields::metadata, "metadata", "metadata"},
      {ContainerFields::assets, "assets", "assets"},
      {ContainerFields::scripts, "scripts", "scripts"},
      {ContainerFields::notes, "notes", "notes"},
  }};
};

// Who created an Asset: the value of its `creator_type` key.
enum class CreatorType { user, script };

template <>
struct EnumInfo<CreatorType> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "CreatorType";
  static constexpr std::array<EnumEntry<CreatorType, Value>, 2> entries{{
      {CreatorType::user, "user", "user"},
      {CreatorType::script, "script", "script"},
  }};
};

// How a search criterion compares its reference with a resource's value.
enum class MatchCriteria { equals, contains, keys_equals, keys_contains };

template <>
struct EnumInfo<MatchCriteria> {
  using Value = std::string_view;
  static constexpr std::string_view type_name = "MatchCriteria";
  static constexpr std::array<EnumEntry<MatchCriteria, Value>, 4> entries{{
      {MatchCriteria::equals, "equals", "equals"},
      {MatchCriteria::contains, "contains", "contains"},
      {MatchCriteria::keys_equals, "keys_equals", "keys_equals"},
      {MatchCriteria::keys_contains, "keys_contains", "keys_contains"},
  }};
};

// What happens to an Asset's data file when the Asset is made or saved. The
// desktop shell uses this same type: one definition keeps both sides' members
// identical, and a combo box index is the member's value.
enum class MoveAssetFile { false_ = 0, move = 1, copy = 2 };

template <>
struct EnumInfo<MoveAssetFile> {
  using Value = int;
  static constexpr std::string_view type_name = "MoveAssetFile";
  static constexpr std::array<EnumEntry<MoveAssetFile, Value>, 3> entries{{
      {MoveAssetFile::false_, "false", 0},
      {MoveAssetFile::move, "move", 1},
      {MoveAssetFile::copy, "copy", 2},
  }};
};

// Which property names a resource folder when folder names follow a property
// (shared with the shell, like MoveAssetFile).
enum class FolderNameField { name = 0, type = 1 };

template <>
struct EnumInfo<FolderNameField> {
  using Value = int;
  static constexpr std::string_view type_name = "FolderNameField";
  static constexpr std::array<EnumEntry<FolderNameField, Value>, 2> entries{{
      {FolderNameField::name, "name", 0},
      {FolderNameField::type, "type", 1},
  }};
};

}  // namespace dorv::controller
