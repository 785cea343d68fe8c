#pragma once
// The bulk actions of the project view applied to many resources: each
// takes the ids selected when its dialog was accepted and that dialog's
// value, goes through the controller for every id and reports each failure
// as one message naming the resource; one failure never stops the others.
// No widgets: the dialogs are opened by BulkActions.
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "desktop/lib/form_values.hpp"
#include "desktop/lib/resource_loading.hpp"

namespace dorv::desktop {

// Properties bulk editor value: every non-null name, type and description
// replaces the resource's, each resource saved as its own kind; the folder
// is renamed only when a name is given. An Asset's data file never moves.
// With `update_stored_paths` each rename rewrites the stored paths that lead
// into the folder, in the same operation.
void apply_bulk_properties(const std::vector<QString>& ids, const PropertiesValue& value, const QString& root,
                           const Reporter& report, bool update_stored_paths = false);

// How many of `ids` apply_bulk_properties would change: those whose stored
// values differ from the edit or whose folder it renames (one that cannot be
// read counts; its save reports it).
std::size_t bulk_properties_changing(const std::vector<QString>& ids, const PropertiesValue& value);

// The folders apply_bulk_properties would rename, each with the path it
// would take were it the only one renamed; resources that cannot be read are
// left out (their save reports them).
std::vector<std::pair<std::string, std::string>> bulk_property_renames(const std::vector<QString>& ids,
                                                                       const PropertiesValue& value);

// Tags bulk editor value: `set` replaces the tags; `edit` appends `add`, then
// removes every occurrence of each tag in `remove`.
void apply_bulk_tags(const std::vector<QString>& ids, const core::Json& value, const QString& root,
                     const Reporter& report);

// The metadata all resources share (common_fields), or absent when one of
// them cannot be read.
std::optional<core::Json> common_metadata(const std::vector<QString>& ids, const QString& root, const Reporter& report);

// Metadata bulk editor value: `set` replaces the metadata; `edit` lays `add`
// over it, then deletes the names in `remove`.
void apply_bulk_metadata(const std::vector<QString>& ids, const core::Json& value, const QString& root,
                         const Reporter& report);

// The associations whose script every Container holds (a missing scripts
// file counts as none), or absent when one list cannot be read.
std::optional<core::Json> common_scripts(const std::vector<QString>& ids, const QString& root, const Reporter& report);

// Scripts bulk editor value: `set` replaces each Container's scripts; `edit`
// adds `add`, then removes the scripts in `remove`.
void apply_bulk_scripts(const std::vector<QString>& ids, const core::Json& value, const QString& root,
                        const Reporter& report);

// Asset dialog value: one new Asset in each Container, all pointing at the
// same data file, which stays where it is.
void apply_bulk_add_asset(const std::vector<QString>& ids, const AssetValue& value, const QString& root,
                          const Reporter& report);

// Asset file bulk editor value: each Asset's file becomes `file`, stored as
// `path_type`, without moving it.
void apply_bulk_asset_file(const std::vector<QString>& ids, const AssetFileValue& value, const QString& root,
                           const Reporter& report);

}  // namespace dorv::desktop
