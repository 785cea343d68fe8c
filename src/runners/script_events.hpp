#pragma once
// Optional observers of script processes (the command line's progress
// display). Called on the thread that runs the script.
#include <functional>

namespace dorv::runners {

struct ScriptEvents {
  std::function<void()> started;
  // `failed`: the script failed, whether or not the failure was ignored.
  std::function<void(bool failed)> ended;

  void notify_started() const {
    if (started) started();
  }
  void notify_ended(bool failed) const {
    if (ended) ended(failed);
  }
};

}  // namespace dorv::runners
