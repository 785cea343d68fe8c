#pragma once
// A back-end's own options for the run function: the back-end's typed
// struct (runner_multithread::MultithreadOptions, runner_async::AsyncOptions)
// behind one base, so the run function and the registry need not know them.
#include <memory>
#include <string_view>
#include <utility>

#include "core/errors.hpp"

namespace dorv::analysis {

class BackendOptions {
 public:
  virtual ~BackendOptions() = default;
};

template <class Options>
class BackendOptionsOf final : public BackendOptions {
 public:
  explicit BackendOptionsOf(Options options = {}) : options(std::move(options)) {}
  Options options;
};

// `options` wrapped for the run function.
template <class Options>
std::unique_ptr<BackendOptions> backend_options(Options options) {
  return std::make_unique<BackendOptionsOf<Options>>(std::move(options));
}

// The options as the back-end `name` reads them; TypeError when they are
// another back-end's.
template <class Options>
const Options& options_of(const BackendOptions& options, std::string_view name) {
  if (const auto* typed = dynamic_cast<const BackendOptionsOf<Options>*>(&options)) return typed->options;
  throw core::TypeError("The run options given are not those of the " + std::string(name) + " back-end.");
}

}  // namespace dorv::analysis
