#pragma once
// Priority groups of a Container's script associations.
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/records.hpp"
#include "runners/hooks.hpp"

namespace dorv::runners {

struct ScriptGroup {
  core::Json priority;
  std::vector<core::ScriptAssociation> associations;
};

// Priorities in order of first appearance, associations in their given order.
std::vector<ScriptGroup> group_scripts(const std::vector<core::ScriptAssociation>& associations);

// Groups ordered by ascending priority (stable); priorities that do not
// compare (a number and a text) throw TypeError.
void sort_groups(std::vector<ScriptGroup>& groups);

// The associations whose script id (first of `get_script_info`) is one of
// `scripts`, in their order.
std::vector<core::ScriptAssociation> filter_scripts(const std::vector<core::ScriptAssociation>& associations,
                                                    const std::vector<std::string>& scripts,
                                                    const GetScriptInfo& get_script_info);
// Keyword form: `scripts` a list (see script_selection()).
std::vector<core::ScriptAssociation> filter_scripts(const std::vector<core::ScriptAssociation>& associations,
                                                    const core::Json& scripts, const GetScriptInfo& get_script_info);

}  // namespace dorv::runners
