/*
 * Hands filled buffers to one worker thread, which writes them to their sinks in the order queued.
 * Write, Drain and Run share the queue, the spare buffers and the first failure under one mutex,
 * and signal each other through one condition variable. A sink's exception is kept and rethrown to
 * the caller by a later Write or Drain.
 */
#include "output/BackgroundWriter.h"

namespace zelvane {

namespace {
constexpr std::size_t kMaxQueued = 6;  // a few megabytes in flight at most
}

BackgroundWriter::BackgroundWriter(std::vector<LineSink*> sinks)
    : sinks_(std::move(sinks)), thread_([this] { Run(); }) {}

// Run returns only once the queue is empty, so the jobs still queued are handled before the join.
// A failure is not reported here; call Drain first to see it.
BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void BackgroundWriter::RethrowFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

// Takes the contents of `bytes` and gives back an empty buffer, reusing a spare's storage if there
// is one. Blocks while the queue is full.
void BackgroundWriter::Write(int index, std::string& bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return failure_ || queue_.size() < kMaxQueued; });
  RethrowFailure();
  queue_.push_back(Job{index, std::move(bytes)});
  if (!spare_.empty()) {
    bytes = std::move(spare_.back());
    spare_.pop_back();
  } else {
    bytes = std::string();
  }
  bytes.clear();
  lock.unlock();
  wake_.notify_all();
}

void BackgroundWriter::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The job being written has already left the queue, so an empty queue alone does not mean done.
  wake_.wait(lock, [this] { return failure_ || (queue_.empty() && !busy_); });
  RethrowFailure();
}

void BackgroundWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping with nothing left
    Job job = std::move(queue_.front());
    queue_.pop_front();
    if (failure_) continue;  // after a failure nothing more is written
    busy_ = true;
    // The sink writes without the lock, so callers can go on queueing meanwhile.
    lock.unlock();
    std::exception_ptr error;
    try {
      sinks_[job.index]->Write(job.bytes);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    busy_ = false;
    if (error && !failure_) failure_ = error;
    job.bytes.clear();
    if (spare_.size() < kMaxQueued) spare_.push_back(std::move(job.bytes));
    wake_.notify_all();
  }
}

}  // namespace zelvane
