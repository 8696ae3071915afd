#include "processing/BesideTask.h"

#include <system_error>
#include <utility>

namespace zelvane {

BesideTask::BesideTask(std::function<void()> task) : task_(std::move(task)) {
  const auto run = [this] {
    try {
      task_();
    } catch (...) {
      failure_ = std::current_exception();
    }
  };
  try {
    thread_ = std::thread(run);
  } catch (const std::system_error&) {
    run();  // no thread to be had: the task first, then the caller's work
  }
}

BesideTask::~BesideTask() {
  if (thread_.joinable()) thread_.join();
}

void BesideTask::Join() {
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace zelvane
