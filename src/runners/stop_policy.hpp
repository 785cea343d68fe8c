#pragma once
// What a stop of an evaluation ends with. The `dorv` program wraps up and
// exits: it watches SIGINT and SIGTERM for the whole process and ends with
// status 0 (wrapped up), 130 (second signal) or by the signal (sequential).
// A run inside a longer-lived process (the desktop) wraps up and returns:
// nothing watches signals, a stop is requested with PoolStop::stop(), and
// the evaluation throws EvaluationCancelled once its running scripts ended.
// Library callers get the latter unless they install the other.
#include <stdexcept>

namespace dorv::runners {

// Thrown by an evaluation stopped under the policy that returns, once its
// running scripts have ended (both local evaluators).
class EvaluationCancelled : public std::runtime_error {
 public:
  EvaluationCancelled() : std::runtime_error("Subtree evaluation cancelled.") {}
};

class StopPolicy {
 public:
  virtual ~StopPolicy() = default;
  // True: SIGINT and SIGTERM are watched for the whole process (a thread of
  // its own, never joined) and a stop ends the program.
  virtual bool exits() const = 0;
};

// The `dorv` program's policy.
const StopPolicy& wrap_up_and_exit();
// The default.
const StopPolicy& wrap_up_and_return();

// Process-wide; install before the first evaluation.
void set_stop_policy(const StopPolicy& policy);
const StopPolicy& stop_policy();

}  // namespace dorv::runners
