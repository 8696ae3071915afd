#pragma once
// The table of live temporary files that an interrupting signal removes. Filled and read
// without allocation or locks: the signal handler reads it while any thread may be writing.

#include <atomic>
#include <cstddef>

namespace zelvane::platform::detail {

inline constexpr int kTemporaryFileSlots = 256;
inline constexpr std::size_t kTemporaryPathBytes = 4096;  // longer paths are not recorded

struct TemporaryFileSlot {
  enum : int { Free = 0, Filling = 1, Live = 2 };
  std::atomic<int> state{Free};
  char path[kTemporaryPathBytes] = {};  // NUL-terminated, valid while state is Live
};

TemporaryFileSlot* TemporaryFileSlots();  // kTemporaryFileSlots of them

}  // namespace zelvane::platform::detail
