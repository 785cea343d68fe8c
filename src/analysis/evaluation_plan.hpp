#pragma once
// What an evaluation would run, without running it: every Container in an
// order in which the evaluation can finish them (children before their
// parent, in `children` order), each with its priority groups.
#include <string>
#include <vector>

#include "core/json.hpp"
#include "runners/hooks.hpp"
#include "runners/run_options.hpp"

namespace dorv::analysis {

struct PlannedGroup {
  core::Json priority;
  std::vector<std::string> script_ids;  // autorun scripts only
};

struct PlannedContainer {
  std::string id;
  std::vector<PlannedGroup> groups;  // ascending priority; groups that run nothing left out
};

std::vector<PlannedContainer> evaluation_plan(const std::string& root, const runners::Hooks& hooks,
                                              const runners::ScriptSelection& scripts);
// Keyword form: `scripts` null for all scripts, else the script ids to keep.
std::vector<PlannedContainer> evaluation_plan(const std::string& root, const runners::Hooks& hooks,
                                              const core::Json& scripts);

std::size_t planned_script_count(const std::vector<PlannedContainer>& plan);

// The plan of the project folder's tree under `root`, as `dorv run --dry-run`
// shows it: `scripts` paths in root form are resolved as the database
// resolves stored paths.
std::vector<PlannedContainer> project_plan(const std::string& root, const core::Json& scripts);

}  // namespace dorv::analysis
