#pragma once
// Saving what a form shows over the resource's stored file: every key the
// form does not own travels on unchanged, and the folder is renamed only when
// the user changed the field that names it. The single-resource forms and
// the bulk edits all save this way.
#include <optional>
#include <string>

#include "controller/enums.hpp"
#include "controller/resource_ops/save.hpp"
#include "core/json.hpp"

namespace dorv::controller {

// The stored object with the form's keys laid over it: keys the form does
// not hold (created, creator, creator_type, anything else) keep their values
// and the stored order; a new key of the form goes at the end.
core::Json with_stored_keys(const core::Json& stored, const core::Json& form);

// The folder a save_form of these values would rename the resource to, or
// nothing when it keeps its name.
std::optional<std::string> form_rename_target(const std::string& id, Resource kind, const core::Json& form,
                                              const core::Json& filled, const RenameChoice& rename);

// Whether the rename choice should act: the naming field of `form` differs
// (after trimming) from the value the form was filled with.
bool naming_field_changed(const RenameChoice& rename, const core::Json& form, const core::Json& filled);

// Saves a Container or Asset from a form filled with `filled`: reads the
// stored file (refusing a file that holds no JSON object, before anything is
// written), lays the form's properties over it and saves it with the
// options, whose rename choice is dropped when the naming field is the one
// the form was filled with. The new path, as save_resource gives it. With
// `update_stored_paths` a rename is rename_folder_updating_paths after the
// save, under one edit lock; when it fails the object file is written back
// as it was.
std::optional<std::string> save_form(const std::string& id, Resource kind, const core::Json& form,
                                     const core::Json& filled, SaveOptions options = {});

}  // namespace dorv::controller
