#pragma once
// The options every evaluator back-end shares, as C++ passes them. The
// keyword form (a JSON object, as Python passes them) is read at the edges
// only (options.hpp).
#include <optional>
#include <string>
#include <vector>

namespace dorv::runners {

// The script ids to run; none: every script.
using ScriptSelection = std::optional<std::vector<std::string>>;

struct RunOptions {
  ScriptSelection scripts;
  bool ignore_errors = false;
  bool verbose = false;
};

// Whether `script_id` is one of `scripts` (always, without a selection).
bool selected(const ScriptSelection& scripts, const std::string& script_id);

}  // namespace dorv::runners
