/*
 * Works out, without running anything, which scripts an evaluation of a Container tree would run
 * and in what order. The walk is depth first and appends to one shared plan, children before their
 * parent. Within a Container, associations are filtered, grouped by priority and sorted, then
 * reduced to autorun script ids.
 */
#include "core/runners/evaluation_plan.hpp"

#include "core/runners/script_groups.hpp"

namespace dorv::core::runners {

namespace {
void plan_tree(const std::string& id, const Hooks& hooks, const Json& scripts, std::vector<PlannedContainer>& plan) {
  const Container container = to_container(hooks.get_container(id));
  // Recursing before this Container is appended gives the bottom-up order: a root with children A
  // and B yields A, B, root.
  for (const auto& child : container.children()) plan_tree(child, hooks, scripts, plan);

  std::vector<ScriptAssociation> associations = container.scripts();
  // Null means no filter.
  if (!scripts.is_null()) associations = filter_scripts(associations, scripts, hooks.get_script_info);
  std::vector<ScriptGroup> groups = group_scripts(associations);
  // Sorting comes before the autorun check, so priorities that do not compare throw even if their
  // scripts would not run.
  sort_groups(groups);

  PlannedContainer planned{container_id_text(container), {}};
  for (const auto& group : groups) {
    PlannedGroup planned_group{group.priority, {}};
    for (const auto& association : group.associations) {
      if (association.autorun()) planned_group.script_ids.push_back(hooks.get_script_info(association.script()).first);
    }
    if (!planned_group.script_ids.empty()) planned.groups.push_back(std::move(planned_group));
  }
  // A Container with nothing to run is still listed, with no groups.
  plan.push_back(std::move(planned));
}
}  // namespace

std::vector<PlannedContainer> evaluation_plan(const std::string& root, const Hooks& hooks, const Json& scripts) {
  require_hooks(hooks);
  std::vector<PlannedContainer> plan;
  plan_tree(root, hooks, scripts, plan);
  return plan;
}

std::size_t planned_script_count(const std::vector<PlannedContainer>& plan) {
  std::size_t count = 0;
  for (const auto& container : plan) {
    for (const auto& group : container.groups) count += group.script_ids.size();
  }
  return count;
}

}  // namespace dorv::core::runners
