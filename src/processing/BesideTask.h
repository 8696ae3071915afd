#pragma once
// A task run on a thread of its own beside the caller's work, or at once on the caller's
// thread when no thread can be started. The task's exception is kept for Join; the task is
// waited for however the caller's work is left.

#include <exception>
#include <functional>
#include <thread>

namespace zelvane {

class BesideTask {
 public:
  explicit BesideTask(std::function<void()> task);
  ~BesideTask();
  BesideTask(const BesideTask&) = delete;
  BesideTask& operator=(const BesideTask&) = delete;

  // Waits for the task and throws what it threw.
  void Join();

 private:
  std::function<void()> task_;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace zelvane
