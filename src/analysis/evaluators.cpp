/*
 * Finds a back-end by name in one fixed list of pointers to static instances; lookup, the error
 * text and the list of names all read that list, so they cannot disagree.
 */
#include <string>

#include "analysis/evaluator.hpp"
#include "core/errors.hpp"

namespace dorv::analysis {

namespace {
const std::vector<const Evaluator*>& registry() {
  // One line per back-end.
  static const std::vector<const Evaluator*> entries = {
      &multithread_evaluator(),
      &async_evaluator(),
      &slurm_evaluator(),
  };
  return entries;
}
}  // namespace

const Evaluator& evaluator(std::string_view name) {
  for (const Evaluator* entry : registry()) {
    if (entry->name() == name) return *entry;
  }
  std::string names;
  // The separator goes before each name but the first, giving "multithread, async, slurm".
  for (const auto& known : registered_backends()) names += (names.empty() ? "" : ", ") + known;
  throw core::DorvError("No evaluator back-end is named '" + std::string(name) + "' (registered: " + names + ").");
}

std::vector<std::string> registered_backends() {
  std::vector<std::string> names;
  for (const Evaluator* entry : registry()) names.emplace_back(entry->name());
  return names;
}

std::string default_backend() { return DORV_RUNNER_BACKEND; }

}  // namespace dorv::analysis
