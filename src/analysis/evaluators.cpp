#include <stdexcept>

#include "analysis/evaluator.hpp"

namespace dorv::analysis {

const Evaluator& evaluator(Backend backend) {
  // One line per back-end.
  static const Evaluator* const registry[] = {
      &multithread_evaluator(),
      &async_evaluator(),
  };
  for (const Evaluator* entry : registry) {
    if (entry->backend() == backend) return *entry;
  }
  throw std::logic_error("No evaluator is registered for this back-end.");
}

}  // namespace dorv::analysis
