#pragma once
// A Container's script associations in `_scripts.json`: each written with
// exactly `script`, `priority`, `autorun`, at most one per script text.
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace dorv::controller {

// The canonical form of an association as callers pass it (script, and
// optionally priority, autorun and path_type); absent without a script text.
// With `path_type` the script is converted to that form against the parent
// or the root.
std::optional<core::Json> to_association(const core::Json& properties, const std::string& parent = "",
                                         const std::string& root = "");

// One association per script text, nulls dropped. With `favor_last` the
// last wins and the result runs from the end of the input; otherwise the
// first wins, in input order.
core::Json unique_associations(const core::Json& associations, bool favor_last = true);

// One Container's associations as stored, with the folder that relative
// script paths are relative to.
struct AssociationList {
  core::Json associations = core::Json::array();
  std::string folder;
};

// The associations of the first list found in every other list (same
// absolute script, and unless `script_only` the same priority and autorun),
// in canonical form with absolute scripts. One list is returned unchanged.
core::Json common_associations(const std::vector<AssociationList>& lists, const std::string& root,
                               bool script_only = false);

// The writers below keep one association per script text in the order the
// scripts first appear, each with its last appearance's values.

// Replaces `_scripts.json` of the folder with the given associations.
void set_scripts(const std::string& path, const core::Json& scripts = core::Json::array(),
                 const std::string& root = "");

// Merges into `_scripts.json`: a new association replaces a stored one of the
// same script text.
void add_scripts(const std::string& path, const core::Json& scripts = core::Json::array(),
                 const std::string& root = "");

// Drops the associations whose script, made absolute, is among the given
// script paths (in any form). Nothing when the folder has no `_scripts.json`.
void remove_scripts(const std::string& path, const std::vector<std::string>& scripts = {},
                    const std::string& root = "");

}  // namespace dorv::controller
