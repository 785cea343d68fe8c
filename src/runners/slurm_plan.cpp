/*
 * Flattens a Container tree into a vector of nodes with their script counts, then cuts it into
 * jobs of bounded size. plan_tree() walks the hooks depth first through add_node(), and
 * plan_jobs() hands the result to a Planner, which sums scripts per subtree before it places any
 * job. Both halves rely on a parent standing before its children in the vector, with node 0 as the
 * root.
 */
#include "runners/slurm_plan.hpp"

#include "core/errors.hpp"
#include "runners/options.hpp"
#include "runners/script_groups.hpp"

namespace dorv::runners::slurm {

namespace {
std::size_t add_node(const std::string& id, const Hooks& hooks, const ScriptSelection& scripts, bool with_children,
                     const RunsContainer& runs, std::vector<TreeNode>& tree) {
  const core::Container container = to_container(hooks.get_container(id));
  const std::size_t index = tree.size();
  // `runs` is asked with the id as the parent lists it, while the node stores the id's text form.
  // The children of a node left out are still walked, since they may have scripts to run.
  tree.push_back(TreeNode{container_id_text(container), 0, {}, runs && !runs(id)});
  if (!tree[index].left_out) {
    std::vector<core::ScriptAssociation> associations = container.scripts();
    if (scripts) associations = filter_scripts(associations, *scripts, hooks.get_script_info);
    for (const auto& association : associations) {
      if (association.autorun()) ++tree[index].own_scripts;
    }
  }
  if (!with_children) return index;
  for (const auto& child : container.children()) {
    const std::size_t child_index = add_node(child, hooks, scripts, true, runs, tree);
    // The node is reached by index each time because the recursive call grows `tree`, which can
    // move its elements and would leave a reference dangling.
    tree[index].children.push_back(child_index);
  }
  return index;
}

class Planner {
 public:
  Planner(const std::vector<TreeNode>& tree, std::size_t per_job)
      : tree_(tree), per_job_(per_job), totals_(tree.size()) {
    // Going backwards means each child's total is complete before its parent adds it.
    for (std::size_t i = tree.size(); i-- > 0;) {
      // Children always come after their parent in the tree's order.
      totals_[i] = tree[i].own_scripts;
      for (std::size_t child : tree[i].children) totals_[i] += totals_[child];
      if (tree[i].left_out) changed_ = true;
    }
  }

  std::vector<PlannedJob> plan() {
    if (tree_.empty() || totals_[0] == 0) return {};
    if (totals_[0] <= per_job_) {
      jobs_.push_back(PlannedJob{PlannedJob::Kind::subtrees, {tree_[0].id}, totals_[0], {}, changed_});
    } else {
      above_cut(0);
    }
    return std::move(jobs_);
  }

 private:
  // Plans the Container `index`, whose subtree is too big for one job;
  // returns the jobs a job above it must wait for.
  std::vector<std::size_t> above_cut(std::size_t index) {
    std::vector<std::size_t> waits;
    // An index and not a pointer, since jobs_ can reallocate while the recursion adds to it.
    std::optional<std::size_t> open;  // the job small subtrees are being packed into
    for (std::size_t child : tree_[index].children) {
      const std::size_t total = totals_[child];
      if (total == 0) continue;
      if (total > per_job_) {
        for (std::size_t job : above_cut(child)) waits.push_back(job);
        continue;
      }
      if (!open || jobs_[*open].scripts + total > per_job_) {
        open = jobs_.size();
        jobs_.push_back(PlannedJob{PlannedJob::Kind::subtrees, {}, 0, {}, changed_});
        waits.push_back(*open);
      }
      jobs_[*open].containers.push_back(tree_[child].id);
      jobs_[*open].scripts += total;
    }
    // Without scripts of its own this Container gets no job, so its parent inherits the waits.
    // Otherwise the parent waits for the one new job, which itself waits for all of them.
    if (tree_[index].own_scripts == 0) return waits;
    jobs_.push_back(
        PlannedJob{PlannedJob::Kind::container, {tree_[index].id}, tree_[index].own_scripts, std::move(waits)});
    return {jobs_.size() - 1};
  }

  const std::vector<TreeNode>& tree_;
  std::size_t per_job_;
  std::vector<std::size_t> totals_;
  bool changed_ = false;  // the run leaves some Container out
  std::vector<PlannedJob> jobs_;
};
}  // namespace

std::vector<TreeNode> plan_tree(const std::string& root, const Hooks& hooks, const ScriptSelection& scripts,
                                bool this_container_only, const RunsContainer& runs) {
  require_hooks(hooks);
  std::vector<TreeNode> tree;
  add_node(root, hooks, scripts, !this_container_only, runs, tree);
  return tree;
}

std::vector<PlannedJob> plan_jobs(const std::vector<TreeNode>& tree, std::size_t per_job) {
  if (per_job < 1)
    throw core::ValueError("--jobs-per-subtree must be at least 1, not " + std::to_string(per_job) + ".");
  return Planner(tree, per_job).plan();
}

}  // namespace dorv::runners::slurm
