#pragma once
// A bounded pool of worker threads for subtree evaluations. Threads start
// only when queued work finds no idle worker, so a large size costs nothing
// for a small tree. A worker that waits for jobs it submitted runs those of
// them that are still queued itself, so nested waits never starve the pool
// whatever the tree's shape.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dorv::runners {

// More threads than this would only start more script processes than any
// machine runs well at once.
inline constexpr long long max_workers_limit = 1024;

class WorkerPool {
 public:
  enum class State { queued, running, finished, failed, cancelled };

  class Job {
   public:
    State state() const;
    // The error of a failed job.
    std::exception_ptr error() const;

   private:
    friend class WorkerPool;
    explicit Job(std::function<void()> work) : work_(std::move(work)) {}
    std::function<void()> work_;
    State state_ = State::queued;
    std::exception_ptr error_;
    const WorkerPool* pool_ = nullptr;
  };

  // `size` below 1 throws ValueError "max_workers must be greater than 0",
  // above max_workers_limit ValueError "max_workers must be at most ...".
  explicit WorkerPool(long long size);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The most threads the pool may run.
  std::size_t size() const { return size_; }
  // Threads started so far (never more than size(), nor than the jobs that
  // were queued at once).
  std::size_t threads_started() const;

  // Queues work; after shutdown throws DorvError
  // "cannot schedule new futures after shutdown".
  std::shared_ptr<Job> submit(std::function<void()> work);

  // Returns when every job has ended (finished, failed or cancelled). On a
  // worker of this pool the waiting thread runs queued jobs of the list.
  void wait(const std::vector<std::shared_ptr<Job>>& jobs);

  // Accepts no more jobs; `cancel_queued` cancels those not started;
  // `wait` joins the threads (never from one of them).
  void shutdown(bool wait, bool cancel_queued = false);

  // True on one of this pool's worker threads.
  bool on_worker() const;

 private:
  void work_loop();
  void run(const std::shared_ptr<Job>& job, std::unique_lock<std::mutex>& lock);
  // With `mutex_` held: starts a worker when queued jobs outnumber idle ones.
  void start_worker_if_needed();

  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable job_ended_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::vector<std::thread> threads_;
  std::size_t size_;
  std::size_t idle_ = 0;
  bool shut_down_ = false;
  std::mutex join_mutex_;
  bool joined_ = false;
};

}  // namespace dorv::runners
