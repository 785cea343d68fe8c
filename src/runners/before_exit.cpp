#include "runners/before_exit.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace dorv::runners {

namespace {
std::atomic<unsigned long> stops{0};

struct Registry {
  // Recursive: a work that ends the program itself finds the end under way.
  std::recursive_mutex mutex;
  std::vector<BeforeExit*> living;
  bool ending = false;
};

Registry& registry() {
  // Never destroyed: a thread may end the program while statics are torn down.
  static Registry* instance = new Registry;
  return *instance;
}
}  // namespace

BeforeExit::BeforeExit(std::function<void()> work) : work_(std::move(work)), stops_(stops.load()) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  r.living.push_back(this);
}

BeforeExit::~BeforeExit() {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  r.living.erase(std::remove(r.living.begin(), r.living.end(), this), r.living.end());
}

bool BeforeExit::stopped() const { return stops.load() != stops_; }

unsigned long stops_requested() { return stops.load(); }

void note_stop() { ++stops; }

void run_before_exit() {
  Registry& r = registry();
  // Held to the end: a second thread ending the program meanwhile waits for the work.
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  if (r.ending) return;
  r.ending = true;
  for (BeforeExit* living : r.living) {
    try {
      if (living->work_) living->work_();
    } catch (...) {
    }
  }
}

}  // namespace dorv::runners
