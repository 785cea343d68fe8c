/*
 * Reduces a bool or a name to one enum member, so that operations read a single form whatever the
 * caller passed.
 */
#include "controller/resource_ops/choices.hpp"

#include "core/errors.hpp"

namespace dorv::controller {

MoveChoice::MoveChoice(bool value) : member_(MoveAssetFile::false_) {
  if (value) throw core::ValueError("A move choice of true names no member of MoveAssetFile");
}

MoveChoice::MoveChoice(std::string_view name)
    : member_(name.empty() ? MoveAssetFile::false_ : enum_by_name<MoveAssetFile>(name)) {}

RenameChoice::RenameChoice(bool rename) {
  if (rename) field_ = FolderNameField::name;
}

RenameChoice::RenameChoice(std::string_view member_name) {
  if (member_name.empty()) return;
  field_ = member_name == "type" ? FolderNameField::type : FolderNameField::name;
}

// Also answers "name" when no renaming is asked for, so field() has to be tested first.
std::string RenameChoice::property() const { return field_ == FolderNameField::type ? "type" : "name"; }

}  // namespace dorv::controller
