#pragma once
// The evaluator back-end that `run` and the run command use: fixed per
// build (CMake option DORV_RUNNER_BACKEND), thread-pool by default. Both
// back-ends are always compiled; tests pick either explicitly.
namespace dorv::analysis {

enum class Backend { multithread, async };

constexpr Backend build_backend() {
#if defined(DORV_RUNNER_BACKEND_ASYNC) && DORV_RUNNER_BACKEND_ASYNC
  return Backend::async;
#else
  return Backend::multithread;
#endif
}

}  // namespace dorv::analysis
