#pragma once
// The choices the shell passes to resource operations, in every form it may
// pass them.
#include <optional>
#include <string>
#include <string_view>

#include "controller/enums.hpp"

namespace dorv::controller {

// What to do with an Asset's data file: a member, a member name ("false",
// "move", "copy"), or false (or an empty name), which means `false`. An
// unknown name raises core::KeyError; true raises core::ValueError.
class MoveChoice {
 public:
  MoveChoice(MoveAssetFile member = MoveAssetFile::move) : member_(member) {}  // NOLINT: implicit on purpose
  MoveChoice(bool value);                                                      // NOLINT
  MoveChoice(std::string_view name);                                           // NOLINT
  MoveChoice(const char* name) : MoveChoice(std::string_view(name)) {}         // NOLINT
  MoveChoice(const std::string& name) : MoveChoice(std::string_view(name)) {}  // NOLINT

  MoveAssetFile member() const { return member_; }

 private:
  MoveAssetFile member_;
};

// Whether saving renames the folder, and after which property: false for no
// renaming, a FolderNameField member, or a member name ("type" selects the
// type field; any other non-empty name, like true, the name field).
class RenameChoice {
 public:
  RenameChoice(bool rename = false);                                                      // NOLINT
  RenameChoice(FolderNameField field) : field_(field) {}                                  // NOLINT
  RenameChoice(std::string_view member_name);                                             // NOLINT
  RenameChoice(const char* member_name) : RenameChoice(std::string_view(member_name)) {}  // NOLINT

  // Absent when no renaming is asked for.
  std::optional<FolderNameField> field() const { return field_; }
  // The property that names the folder: "name" or "type".
  std::string property() const;

 private:
  std::optional<FolderNameField> field_;
};

}  // namespace dorv::controller
