#pragma once
// Asks an evaluation that runs inside the desktop to wrap up.

namespace dorv::desktop {

// The desktop never installs the program's stop policy, so the evaluation
// wraps up and throws runners::EvaluationCancelled instead of ending the
// process: the first request lets running scripts end, a second ends them.
void request_in_process_stop();

}  // namespace dorv::desktop
