#pragma once
// What would make a run go wrong or leave part of the project out, found
// before a long analysis starts (`dorv check`).
#include <cstddef>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace dorv::analysis {

struct Problem {
  std::string path;
  std::string message;
};

struct CheckReport {
  std::vector<Problem> problems;
  std::size_t containers = 0;
  std::size_t assets = 0;
  std::size_t scripts = 0;
};

// Walks the tree through the store's folder listings, as the loader does
// (object files, sub-folders of Containers, notes, `_scripts.json`), reading
// nothing through the loader so that every problem is found, not only the
// first. `scripts` is what `--scripts` gives (null for none): each path must
// name a script of the project.
CheckReport check_project(const std::string& root, const core::Json& scripts = nullptr);

}  // namespace dorv::analysis
