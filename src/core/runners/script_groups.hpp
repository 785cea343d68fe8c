#pragma once
// Priority groups of a Container's script associations.
#include <vector>

#include "core/json.hpp"
#include "core/records.hpp"
#include "core/runners/hooks.hpp"

namespace dorv::core::runners {

struct ScriptGroup {
  Json priority;
  std::vector<ScriptAssociation> associations;
};

// Priorities in order of first appearance, associations in their given order.
std::vector<ScriptGroup> group_scripts(const std::vector<ScriptAssociation>& associations);

// Groups ordered by ascending priority (stable); priorities that do not
// compare (a number and a text) throw TypeError.
void sort_groups(std::vector<ScriptGroup>& groups);

// The associations whose script id (first of `get_script_info`) is one of
// `scripts`, in their order.
std::vector<ScriptAssociation> filter_scripts(const std::vector<ScriptAssociation>& associations,
                                              const Json& scripts, const GetScriptInfo& get_script_info);

}  // namespace dorv::core::runners
