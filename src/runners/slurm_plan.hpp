#pragma once
// How a Container tree is cut into Slurm jobs. A subtree with at most
// `per_job` scripts in all runs whole inside one job (`dorv run -r` on the
// node); small sibling subtrees share a job up to that bound, so a wide
// tree does not become one job per leaf. Every Container above those cuts
// that has scripts of its own becomes one job running only those, after the
// jobs below it. A Container above the cuts without scripts gets no job:
// its parent waits for its children's jobs directly. Containers the run
// leaves out (up to date under --changed) count no scripts, so a subtree
// left out whole gets no job.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "runners/hooks.hpp"
#include "runners/run_options.hpp"

namespace dorv::runners::slurm {

inline constexpr std::size_t default_jobs_per_subtree = 50;

// Whether the run starts the scripts of the Container with that id (as
// its parent lists it).
using RunsContainer = std::function<bool(const std::string& id)>;

struct TreeNode {
  std::string id;
  std::size_t own_scripts = 0;        // autorun scripts the run would start here
  std::vector<std::size_t> children;  // indices into the tree, in `children` order
  bool left_out = false;              // the run starts none of its scripts
};

// The tree under `root` as the evaluation would visit it (node 0 is the
// root); `scripts` selects as the evaluators do. With `this_container_only`
// the root's children are left out. A Container that `runs` (when given)
// refuses is walked but counts no scripts.
std::vector<TreeNode> plan_tree(const std::string& root, const Hooks& hooks, const ScriptSelection& scripts,
                                bool this_container_only = false, const RunsContainer& runs = {});

struct PlannedJob {
  enum class Kind {
    subtrees,   // `dorv run -r` on each of `containers`, in order
    container,  // only the Container's own scripts
  };
  Kind kind = Kind::subtrees;
  std::vector<std::string> containers;
  std::size_t scripts = 0;
  std::vector<std::size_t> after;  // jobs (earlier in the list) that must succeed first
  // A subtrees job of a run that leaves Containers out: its nodes run with
  // `--changed`, so they leave out the same (a Container job's own scripts
  // were planned because it is out of date, and run whatever its children did).
  bool changed = false;
};

// Jobs in submission order: every job after the jobs it depends on. A tree
// without scripts gives none. `per_job` below 1 throws ValueError.
std::vector<PlannedJob> plan_jobs(const std::vector<TreeNode>& tree, std::size_t per_job);

}  // namespace dorv::runners::slurm
