/*
 * Holds the process-wide choice between two constant policies in an atomic pointer, so threads may
 * read it while another sets it.
 */
#include "runners/stop_policy.hpp"

#include <atomic>

namespace dorv::runners {

namespace {
class Policy final : public StopPolicy {
 public:
  explicit Policy(bool exits) : exits_(exits) {}
  bool exits() const override { return exits_; }

 private:
  bool exits_;
};

const Policy exit_policy(true);
const Policy return_policy(false);
std::atomic<const StopPolicy*> current{&return_policy};
}  // namespace

const StopPolicy& wrap_up_and_exit() { return exit_policy; }
const StopPolicy& wrap_up_and_return() { return return_policy; }

// Only the address is kept, so `policy` must outlive every later stop_policy() call.
void set_stop_policy(const StopPolicy& policy) { current.store(&policy); }
const StopPolicy& stop_policy() { return *current.load(); }

}  // namespace dorv::runners
