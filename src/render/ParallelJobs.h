#pragma once
// Independent jobs spread over the processor's cores: the converter draws and saves its map
// pictures side by side (QImage and QPainter work off the GUI thread once the QGuiApplication
// exists).

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace zelvane {

// How many threads RunJobs uses when the caller does not say: one per core, at most `cap`
// (each drawn picture holds a dense grid, so more threads cost memory).
inline unsigned JobThreads(unsigned cap = 4) {
  return std::clamp(std::thread::hardware_concurrency(), 1u, std::max(cap, 1u));
}

// Calls job(i) once for every i in [0, count), on up to `threads` threads of which the calling
// thread is one, and returns when all have finished. Jobs start in index order. When jobs
// throw, every job still runs and the exception of the lowest index is rethrown.
template <typename Job>
void RunJobs(std::size_t count, unsigned threads, Job&& job) {
  std::vector<std::exception_ptr> failures(count);
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      try {
        job(i);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  };
  const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), count) - (count > 0);
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  try {
    for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: those started and this one share the jobs.
  }
  work();
  for (std::thread& thread : pool) thread.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace zelvane
