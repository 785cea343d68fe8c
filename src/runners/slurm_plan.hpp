#pragma once
// How a Container tree is cut into Slurm jobs. A subtree with at most
// `per_job` scripts in all runs whole inside one job (`dorv run -r` on the
// node); small sibling subtrees share a job up to that bound, so a wide
// tree does not become one job per leaf. Every Container above those cuts
// that has scripts of its own becomes one job running only those, after the
// jobs below it. A Container above the cuts without scripts gets no job:
// its parent waits for its children's jobs directly.
#include <cstddef>
#include <string>
#include <vector>

#include "runners/hooks.hpp"
#include "runners/run_options.hpp"

namespace dorv::runners::slurm {

inline constexpr std::size_t default_jobs_per_subtree = 50;

struct TreeNode {
  std::string id;
  std::size_t own_scripts = 0;        // autorun scripts the run would start here
  std::vector<std::size_t> children;  // indices into the tree, in `children` order
};

// The tree under `root` as the evaluation would visit it (node 0 is the
// root); `scripts` selects as the evaluators do. With `this_container_only`
// the root's children are left out.
std::vector<TreeNode> plan_tree(const std::string& root, const Hooks& hooks, const ScriptSelection& scripts,
                                bool this_container_only = false);

struct PlannedJob {
  enum class Kind {
    subtrees,   // `dorv run -r` on each of `containers`, in order
    container,  // only the Container's own scripts
  };
  Kind kind = Kind::subtrees;
  std::vector<std::string> containers;
  std::size_t scripts = 0;
  std::vector<std::size_t> after;  // jobs (earlier in the list) that must succeed first
};

// Jobs in submission order: every job after the jobs it depends on. A tree
// without scripts gives none. `per_job` below 1 throws ValueError.
std::vector<PlannedJob> plan_jobs(const std::vector<TreeNode>& tree, std::size_t per_job);

}  // namespace dorv::runners::slurm
