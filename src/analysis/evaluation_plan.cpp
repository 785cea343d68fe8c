/*
 * Works out which scripts a container tree would run, and in what order, without running them.
 * plan_tree walks the tree through the hooks and appends one entry per container visited, children
 * first. The public overloads meet in the one that takes a ScriptSelection, which checks the hooks
 * before the walk; project_plan supplies hooks that read a local database.
 */
#include "analysis/evaluation_plan.hpp"

#include <memory>

#include "analysis/local_hooks.hpp"
#include "runners/options.hpp"
#include "runners/script_groups.hpp"
#include "store/local.hpp"

namespace dorv::analysis {

using runners::container_id_text;
using runners::filter_scripts;
using runners::group_scripts;
using runners::Hooks;
using runners::require_hooks;
using runners::ScriptGroup;
using runners::sort_groups;
using runners::to_container;

namespace {
// Appends in post-order: a root R with children A and B, where A has child C, gives C, A, B, R. A
// container reached through two parents is planned twice.
void plan_tree(const std::string& id, const Hooks& hooks, const runners::ScriptSelection& scripts,
               std::vector<PlannedContainer>& plan) {
  const core::Container container = to_container(hooks.get_container(id));
  for (const auto& child : container.children()) plan_tree(child, hooks, scripts, plan);

  std::vector<core::ScriptAssociation> associations = container.scripts();
  // Without a selection all associations stay; an empty selection is still a selection and goes
  // through the filter.
  if (scripts) associations = filter_scripts(associations, *scripts, hooks.get_script_info);
  std::vector<ScriptGroup> groups = group_scripts(associations);
  sort_groups(groups);

  PlannedContainer planned{container_id_text(container), {}};
  for (const auto& group : groups) {
    PlannedGroup planned_group{group.priority, {}};
    for (const auto& association : group.associations) {
      if (association.autorun()) planned_group.script_ids.push_back(hooks.get_script_info(association.script()).first);
    }
    // Groups left without an autorun script are dropped, but the container itself is still added
    // below, even with no groups.
    if (!planned_group.script_ids.empty()) planned.groups.push_back(std::move(planned_group));
  }
  plan.push_back(std::move(planned));
}
}  // namespace

std::vector<PlannedContainer> evaluation_plan(const std::string& root, const Hooks& hooks, const core::Json& scripts) {
  return evaluation_plan(root, hooks, runners::script_selection(scripts));
}

std::vector<PlannedContainer> evaluation_plan(const std::string& root, const Hooks& hooks,
                                              const runners::ScriptSelection& scripts) {
  require_hooks(hooks);
  std::vector<PlannedContainer> plan;
  plan_tree(root, hooks, scripts, plan);
  return plan;
}

std::size_t planned_script_count(const std::vector<PlannedContainer>& plan) {
  std::size_t count = 0;
  for (const auto& container : plan) {
    // Counts planned runs, not distinct scripts: one script planned in two containers counts
    // twice.
    for (const auto& group : container.groups) count += group.script_ids.size();
  }
  return count;
}

std::vector<PlannedContainer> project_plan(const std::string& root, const core::Json& scripts) {
  auto db = std::make_shared<const store::LocalDB>(root);
  runners::Hooks hooks;
  hooks.get_container = local_get_container(db);
  hooks.get_script_info = local_get_script_info(db);
  // Null has to leave here: the loop below would turn it into an empty selection, which is not the
  // same as none.
  if (scripts.is_null()) return evaluation_plan(root, hooks, runners::ScriptSelection());
  // Only texts can name a script; a single value selects itself, as it always has here.
  std::vector<std::string> selection;
  // Iterating a single value yields that value once. ["a", 3] selects only the parsed path of "a",
  // while a bare "a" is used as it stands.
  for (const auto& entry : scripts) {
    if (entry.is_string())
      selection.push_back(scripts.is_array() ? db->parse_path(entry.get<std::string>()) : entry.get<std::string>());
  }
  return evaluation_plan(root, hooks, runners::ScriptSelection(std::move(selection)));
}

}  // namespace dorv::analysis
