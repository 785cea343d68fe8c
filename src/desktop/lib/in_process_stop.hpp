#pragma once
// Asks an evaluation that runs inside the desktop to wrap up.

namespace dorv::desktop {

// The runners' process-wide stop ends the whole program once the
// evaluation wound up, so it cannot serve a run inside the desktop yet:
// until it can return to its caller this asks nothing of the evaluator, and
// the run's end is reported as a termination. Once it can:
// runners::PoolStop::instance().stop(SIGINT), and the evaluation ends with
// runners::EvaluationCancelled.
void request_in_process_stop();

}  // namespace dorv::desktop
