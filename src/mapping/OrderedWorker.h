#pragma once
// One background thread that runs the jobs handed to it one after another, in the order
// handed over: work that must see its inputs in order (binning readings, whose grid may be
// coarsened after any of them) moved off the thread that produces the inputs.
//
// At most kMaxQueued jobs wait; handing over one more waits for the thread to catch up, so a
// slow worker holds back its producer rather than piling up memory. A job that throws stops
// the jobs after it: they are dropped, and the next Wait rethrows the failure.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace zelvane {

class OrderedWorker {
 public:
  static constexpr std::size_t kMaxQueued = 4;

  OrderedWorker() = default;
  // Finishes the jobs handed over; a failure is dropped.
  ~OrderedWorker();
  OrderedWorker(const OrderedWorker&) = delete;
  OrderedWorker& operator=(const OrderedWorker&) = delete;

  // Queues `job` behind those handed over before; starts the thread on the first job.
  void HandOver(std::function<void()> job);
  // Returns once every job handed over has run; rethrows (once) the failure of one.
  void Wait();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;  // a job taken from the queue is running
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace zelvane
