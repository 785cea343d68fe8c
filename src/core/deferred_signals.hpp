#pragma once
// Long file operations (copying a data file) that must not be cut short half
// done: while a DeferredSignals lives, SIGINT, SIGTERM and SIGHUP only mark a
// stop, which the operation polls with `stop_requested()` to undo what it made
// and fail with `Interrupted`. When it ends, the previous handlers are back and
// a signal that came meanwhile is raised again, so the program ends as the
// signal would have ended it, only later.
#include "core/errors.hpp"

namespace dorv::core {

class Interrupted : public ErrorOn<std::runtime_error> {
 public:
  explicit Interrupted(const std::string& message) : ErrorOn("KeyboardInterrupt", message) {}
};

class DeferredSignals {
 public:
  DeferredSignals();
  ~DeferredSignals();
  DeferredSignals(const DeferredSignals&) = delete;
  DeferredSignals& operator=(const DeferredSignals&) = delete;
};

// True once a deferred signal came; false while none is deferred.
bool stop_requested();

// Interrupted "{what} was interrupted" when a stop was requested.
void throw_if_stop_requested(const std::string& what);

}  // namespace dorv::core
