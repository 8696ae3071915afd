/*
 * Runs jobs one at a time, in the order handed over, on a thread started by the first HandOver.
 * HandOver blocks while the queue is full and Wait until it is drained. After a job throws, later
 * ones are discarded unrun until Wait rethrows the exception and clears it.
 */
#include "mapping/OrderedWorker.h"

#include <utility>

namespace zelvane {

OrderedWorker::~OrderedWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Run returns only once the queue is empty, so jobs still queued are worked off before the join.
  if (thread_.joinable()) thread_.join();
}

void OrderedWorker::HandOver(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  changed_.wait(lock, [&] { return jobs_.size() < kMaxQueued; });
  jobs_.push_back(std::move(job));
  lock.unlock();
  changed_.notify_all();
}

void OrderedWorker::Wait() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: the last job leaves it before it runs.
  changed_.wait(lock, [&] { return jobs_.empty() && !busy_; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void OrderedWorker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and nothing left to do
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    changed_.notify_all();  // room in the queue
    if (!failure_) {
      lock.unlock();
      try {
        job();
      } catch (...) {
        lock.lock();
        failure_ = std::current_exception();
        lock.unlock();
      }
      lock.lock();
    }
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace zelvane
