/*
 * Buckets script associations by equal priority, orders the buckets, and narrows associations to
 * selected script ids. Grouping and sorting are separate steps: priorities 2, 1, 2 first give
 * groups 2 (two entries) and 1, and sort_groups() then puts 1 ahead.
 */
#include "runners/script_groups.hpp"

#include <algorithm>

#include "runners/options.hpp"

namespace dorv::runners {

std::vector<ScriptGroup> group_scripts(const std::vector<core::ScriptAssociation>& associations) {
  std::vector<ScriptGroup> groups;
  for (const auto& association : associations) {
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const ScriptGroup& group) { return group.priority == association.priority(); });
    if (it == groups.end()) {
      groups.push_back(ScriptGroup{association.priority(), {}});
      // push_back may reallocate and invalidate `it`, so it is taken anew.
      it = std::prev(groups.end());
    }
    it->associations.push_back(association);
  }
  return groups;
}

void sort_groups(std::vector<ScriptGroup>& groups) {
  // Priorities compare as the associations do, so reuse their ordering.
  std::stable_sort(groups.begin(), groups.end(), [](const ScriptGroup& a, const ScriptGroup& b) {
    // front() needs a non-empty group, which group_scripts() ensures by adding an association to
    // each group it creates.
    return a.associations.front() < b.associations.front();
  });
}

std::vector<core::ScriptAssociation> filter_scripts(const std::vector<core::ScriptAssociation>& associations,
                                                    const std::vector<std::string>& scripts,
                                                    const GetScriptInfo& get_script_info) {
  std::vector<core::ScriptAssociation> kept;
  for (const auto& association : associations) {
    const std::string id = get_script_info(association.script()).first;
    // Repeated ids in `scripts` do not duplicate an association, and an empty list keeps none.
    if (std::find(scripts.begin(), scripts.end(), id) != scripts.end()) kept.push_back(association);
  }
  return kept;
}

std::vector<core::ScriptAssociation> filter_scripts(const std::vector<core::ScriptAssociation>& associations,
                                                    const core::Json& scripts, const GetScriptInfo& get_script_info) {
  // A selection without a value becomes an empty list, so nothing is kept rather than everything.
  return filter_scripts(associations, script_selection(scripts).value_or(std::vector<std::string>{}), get_script_info);
}

}  // namespace dorv::runners
