#pragma once
// A fixed pool of worker threads for subtree evaluations. A worker that
// waits for jobs it submitted runs those of them that are still queued
// itself, so nested waits never starve the pool whatever the tree's shape.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dorv::core::runners {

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

  // `size` below 1 throws ValueError "max_workers must be greater than 0".
  explicit WorkerPool(long long size);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::size_t size() const { return threads_.size(); }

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

  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable job_ended_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::vector<std::thread> threads_;
  bool shut_down_ = false;
  std::mutex join_mutex_;
  bool joined_ = false;
};

}  // namespace dorv::core::runners
