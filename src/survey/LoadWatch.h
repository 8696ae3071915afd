#pragma once
// A load watched from another thread: how far it has come, and a way to give it up. The
// window's OPEN FILE shows the count and stops a large log at once when asked to.

#include <atomic>
#include <cstddef>

namespace zelvane {

struct LoadWatch {
  // Data rows of the log as the finished load counts them; 0 until its lines are counted.
  std::atomic<std::size_t> dataRows{0};
  // Data rows read into the table so far.
  std::atomic<std::size_t> rowsRead{0};
  // Set by the watcher; the load then throws LoadStopped at its next check.
  std::atomic<bool> stop{false};
};

// Thrown out of a load whose watcher asked it to stop; not a failure of the log.
struct LoadStopped {};

// Throws LoadStopped when `watch` asks for a stop; nothing without a watch.
inline void CheckLoadStop(const LoadWatch* watch) {
  if (watch != nullptr && watch->stop.load(std::memory_order_relaxed)) throw LoadStopped{};
}

}  // namespace zelvane
