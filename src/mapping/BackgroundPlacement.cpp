/*
 * Queues readings in batches between the calling thread and one worker. The caller fills filling_
 * without a lock, so Place, Begin, Finish and Drain belong to a single thread; everything else
 * that changes is shared under mutex_. An exception in the worker is kept in failure_ and surfaces
 * in a later call of the caller.
 */
#include "mapping/BackgroundPlacement.h"

#include <utility>

namespace zelvane {

BackgroundPlacement::BackgroundPlacement(PlacementConsumer& inner)
    : inner_(inner), worker_([this] { Run(); }) {
  filling_.reserve(kBatchReadings);
}

BackgroundPlacement::~BackgroundPlacement() {
  {
    // Set under the mutex so that the worker cannot miss it between testing its condition and
    // going to sleep. Run still empties the queue before it returns, but a part-filled batch is
    // not handed over here: Drain or Finish does that.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void BackgroundPlacement::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
    if (queued_.empty()) return;  // stopping, and nothing left
    std::vector<PlacedReading> batch = std::move(queued_.front());
    queued_.erase(queued_.begin());
    const bool skip = failure_ != nullptr;  // what follows a failure is dropped
    // Set in the same hold of the lock as the removal from the queue; otherwise Drain could see an
    // empty queue while a batch is still being placed.
    placing_ = true;
    lock.unlock();
    changed_.notify_all();  // room in the queue
    std::exception_ptr failure;
    if (!skip) {
      try {
        for (const PlacedReading& reading : batch) inner_.Place(reading);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    batch.clear();
    lock.lock();
    placing_ = false;
    if (failure && !failure_) failure_ = failure;
    spare_.push_back(std::move(batch));
    changed_.notify_all();
  }
}

void BackgroundPlacement::RethrowFailure(std::unique_lock<std::mutex>& lock) {
  if (!failure_) return;
  // Clearing the failure makes the worker stop skipping batches.
  std::exception_ptr failure = std::exchange(failure_, nullptr);
  lock.unlock();
  std::rethrow_exception(failure);
}

void BackgroundPlacement::HandOver() {
  std::unique_lock lock(mutex_);
  // Holds the caller back when the worker is slower, which bounds the memory in use.
  changed_.wait(lock, [this] { return queued_.size() < kBatchesQueued; });
  queued_.push_back(std::move(filling_));
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    filling_ = {};
    filling_.reserve(kBatchReadings);
  }
  lock.unlock();
  changed_.notify_all();
}

void BackgroundPlacement::Place(const PlacedReading& reading) {
  filling_.push_back(reading);
  if (filling_.size() < kBatchReadings) return;
  HandOver();
  std::unique_lock lock(mutex_);
  RethrowFailure(lock);
}

void BackgroundPlacement::Drain() {
  if (!filling_.empty()) HandOver();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queued_.empty() && !placing_; });
  RethrowFailure(lock);
}

void BackgroundPlacement::Begin(const PlacementStart& start) {
  Drain();
  inner_.Begin(start);
}

void BackgroundPlacement::Finish(const ArrangeOutcome& outcome) {
  Drain();
  inner_.Finish(outcome);
}

}  // namespace zelvane
