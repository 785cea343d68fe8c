// The worker pool: nested waits never starve it, it never runs more jobs
// than it has threads, and a shutdown cancels what is still queued.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>

#include "core/errors.hpp"
#include "runners/worker_pool.hpp"

namespace dorv::runners {
namespace {

using core::DorvError;
using core::ValueError;

TEST(WorkerPool, NestedWaitsOnWideDeepTreesComplete) {
  // With one thread the root job occupies the only worker while it waits for its children. If
  // waiting merely blocked the thread, no child would ever run and the test would hang.
  for (long long size : {1, 2, 3}) {
    WorkerPool pool(size);
    std::atomic<int> visited{0};
    std::atomic<int> busy{0};
    std::atomic<int> most{0};
    // Every node submits its children and waits for them, as subtree evaluations do.
    std::function<void(int)> node = [&](int depth) {
      ++visited;
      if (depth < 4) {
        std::vector<std::shared_ptr<WorkerPool::Job>> jobs;
        for (int i = 0; i < 4; ++i) jobs.push_back(pool.submit([&, depth] { node(depth + 1); }));
        pool.wait(jobs);
        for (const auto& job : jobs) EXPECT_EQ(job->state(), WorkerPool::State::finished);
      }
      // Counted only after the children are done, so a node that is waiting does not count as busy
      // although its thread may be running another node.
      const int now = ++busy;  // the node's "own scripts"
      int seen = most.load();
      // Raises `most` to `now` unless another thread stored a larger value first. A failed
      // exchange reloads `seen`, so the comparison is repeated with the current maximum.
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      --busy;
    };
    auto root = pool.submit([&] { node(0); });
    pool.wait({root});
    // Four children per node down to depth 4 make 341 nodes, each visited once.
    EXPECT_EQ(visited.load(), 1 + 4 + 16 + 64 + 256) << size;
    EXPECT_LE(most.load(), size);
  }
}

TEST(WorkerPool, ShutdownCancelsQueuedJobsAndRefusesNewOnes) {
  WorkerPool pool(1);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  // The only thread is held at the gate, so the second job has to stay queued. The spin below
  // makes sure that this one has begun, or shutdown could cancel it too.
  auto running = pool.submit([gate] { gate.wait(); });
  auto queued = pool.submit([] { FAIL() << "a cancelled job ran"; });
  while (running->state() != WorkerPool::State::running) std::this_thread::yield();
  // Must return while the first job is still blocked, as the gate opens only further down; waiting
  // here for running jobs would deadlock the test.
  pool.shutdown(false, true);
  EXPECT_EQ(queued->state(), WorkerPool::State::cancelled);
  try {
    pool.submit([] {});
    FAIL();
  } catch (const DorvError& e) {
    EXPECT_STREQ(e.what(), "cannot schedule new futures after shutdown");
  }
  release.set_value();
  // A cancelled job counts as ended, so waiting for it returns as well.
  pool.wait({running, queued});
  EXPECT_EQ(running->state(), WorkerPool::State::finished);
}

TEST(WorkerPool, StartsNoMoreThreadsThanJobsNeed) {
  // (size, jobs submitted together, most threads that may start)
  const struct {
    long long size;
    int jobs;
    // The smaller of size and jobs: 3 jobs in a pool of 64 need 3 threads, while 5 jobs in a pool
    // of 2 get 2.
    std::size_t most;
  } cases[] = {{64, 3, 3}, {max_workers_limit, 1, 1}, {2, 5, 2}};
  for (const auto& c : cases) {
    WorkerPool pool(c.size);
    EXPECT_EQ(pool.threads_started(), 0u) << c.size;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::vector<std::shared_ptr<WorkerPool::Job>> jobs;
    // Every job blocks at the gate until the counts are read, so no thread becomes free early and
    // hides how many were needed.
    for (int i = 0; i < c.jobs; ++i) jobs.push_back(pool.submit([gate] { gate.wait(); }));
    EXPECT_LE(pool.threads_started(), c.most) << c.size;
    EXPECT_GE(pool.threads_started(), 1u) << c.size;
    release.set_value();
    pool.wait(jobs);
    for (const auto& job : jobs) EXPECT_EQ(job->state(), WorkerPool::State::finished) << c.size;
  }
}

TEST(WorkerPool, FailuresAreKeptAndSizeMustBePositive) {
  WorkerPool pool(2);
  auto job = pool.submit([] { throw ValueError("bad"); });
  pool.wait({job});
  EXPECT_EQ(job->state(), WorkerPool::State::failed);
  // The exception is stored in the job with its type intact; wait() itself does not throw it.
  EXPECT_THROW(std::rethrow_exception(job->error()), ValueError);
  try {
    WorkerPool none(0);
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_STREQ(e.what(), "max_workers must be greater than 0");
  }
  try {
    WorkerPool absurd(40000);
    FAIL();
  } catch (const ValueError& e) {
    EXPECT_EQ(std::string(e.what()),
              "max_workers must be at most " + std::to_string(max_workers_limit) + ", not 40000");
  }
}

}  // namespace
}  // namespace dorv::runners
