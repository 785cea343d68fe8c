/*
 * Runs submitted closures on threads created on demand, with one mutex guarding the queue, the
 * idle count and the job states. submit() queues a job and wakes a worker; work_loop() takes jobs
 * from the front and hands them to run(), which drops the lock for the work itself and publishes
 * the outcome under it. wait() sleeps on job_ended_ or, on a worker, calls run() too. Workers
 * leave their loop only after shutdown() has set shut_down_.
 */
#include "runners/worker_pool.hpp"

#include <algorithm>
#include <string>
#include <system_error>

#include "core/errors.hpp"

namespace dorv::runners {

namespace {
// Set by work_loop() for its own thread, so a worker of another pool does not count as one of
// ours.
thread_local const WorkerPool* current_pool = nullptr;
}

WorkerPool::State WorkerPool::Job::state() const {
  std::lock_guard<std::mutex> lock(pool_->mutex_);
  return state_;
}

std::exception_ptr WorkerPool::Job::error() const {
  std::lock_guard<std::mutex> lock(pool_->mutex_);
  return error_;
}

WorkerPool::WorkerPool(long long size) : size_(0) {
  if (size < 1) throw core::ValueError("max_workers must be greater than 0");
  if (size > max_workers_limit) {
    throw core::ValueError("max_workers must be at most " + std::to_string(max_workers_limit) + ", not " +
                           std::to_string(size));
  }
  size_ = static_cast<std::size_t>(size);
}

std::size_t WorkerPool::threads_started() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return threads_.size();
}

void WorkerPool::start_worker_if_needed() {
  // idle_ still counts a worker that was notified but has not woken. With one idle worker the
  // first queued job starts no thread (1 <= 1); a second one queued before it wakes does (2 > 1).
  if (queue_.size() <= idle_ || threads_.size() >= size_) return;
  try {
    threads_.emplace_back([this] { work_loop(); });
  } catch (const std::system_error& error) {
    // Out of threads: the workers there are take the job when they come free.
    if (threads_.empty()) {
      // The job just queued is the last one; no thread would run it, and submit() returns no
      // handle to it.
      queue_.pop_back();
      throw core::DorvError(std::string("Could not start a worker thread: ") + error.what());
    }
  }
}

WorkerPool::~WorkerPool() {
  if (on_worker()) {
    // Cannot join from inside; let the threads finish on their own.
    shutdown(false);
    for (auto& thread : threads_) thread.detach();
    return;
  }
  shutdown(true);
}

bool WorkerPool::on_worker() const { return current_pool == this; }

std::shared_ptr<WorkerPool::Job> WorkerPool::submit(std::function<void()> work) {
  std::shared_ptr<Job> job(new Job(std::move(work)));
  job->pool_ = this;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shut_down_) throw core::DorvError("cannot schedule new futures after shutdown");
    queue_.push_back(job);
    start_worker_if_needed();
  }
  work_ready_.notify_one();
  return job;
}

void WorkerPool::run(const std::shared_ptr<Job>& job, std::unique_lock<std::mutex>& lock) {
  job->state_ = State::running;
  std::function<void()> work = std::move(job->work_);
  lock.unlock();
  std::exception_ptr error;
  try {
    work();
  } catch (...) {
    error = std::current_exception();
  }
  work = nullptr;  // drop captured state before anyone sees the job end
  lock.lock();
  job->error_ = error;
  job->state_ = error ? State::failed : State::finished;
  job_ended_.notify_all();
}

void WorkerPool::work_loop() {
  current_pool = this;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    work_ready_.wait(lock, [this] { return shut_down_ || !queue_.empty(); });
    --idle_;
    // The queue decides, not shut_down_: jobs left by a shutdown without cancelling still run.
    if (queue_.empty()) return;  // shut down and nothing left to run
    std::shared_ptr<Job> job = queue_.front();
    queue_.pop_front();
    run(job, lock);
  }
}

void WorkerPool::wait(const std::vector<std::shared_ptr<Job>>& jobs) {
  const bool helper = on_worker();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    bool all_ended = true;
    std::shared_ptr<Job> runnable;
    for (const auto& job : jobs) {
      if (job->state_ == State::queued) {
        all_ended = false;
        if (helper && !runnable) runnable = job;
      } else if (job->state_ == State::running) {
        all_ended = false;
      }
    }
    if (all_ended) return;
    if (runnable) {
      // Removed under the same lock that showed it queued, so no worker can take it too. run()
      // unlocks meanwhile, hence the fresh scan afterwards.
      queue_.erase(std::find(queue_.begin(), queue_.end(), runnable));
      run(runnable, lock);
      continue;
    }
    job_ended_.wait(lock);
  }
}

void WorkerPool::shutdown(bool wait, bool cancel_queued) {
  std::vector<std::function<void()>> dropped;  // destroyed outside the lock
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shut_down_ = true;
    if (cancel_queued) {
      for (auto& job : queue_) {
        job->state_ = State::cancelled;
        dropped.push_back(std::move(job->work_));
      }
      queue_.clear();
      job_ended_.notify_all();
    }
  }
  dropped.clear();
  work_ready_.notify_all();
  if (!wait || on_worker()) return;
  // submit() throws once shut_down_ is set, so threads_ no longer grows and is read here without
  // mutex_. A second caller blocks until the first has joined.
  std::lock_guard<std::mutex> lock(join_mutex_);
  if (joined_) return;
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  joined_ = true;
}

}  // namespace dorv::runners
