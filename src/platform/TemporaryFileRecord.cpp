// The record of live temporary files, shared by every system.

#include <cstring>

#include "platform/Platform.h"
#include "platform/TemporaryFileTable.h"

namespace zelvane::platform {

namespace detail {

// Records claim slots in one static table by moving a slot's atomic state from Free through
// Filling to Live, and give them back by storing Free.
TemporaryFileSlot* TemporaryFileSlots() {
  static TemporaryFileSlot slots[kTemporaryFileSlots];
  return slots;
}

}  // namespace detail

using detail::TemporaryFileSlot;

std::size_t LongestRecordedPath() { return detail::kTemporaryPathBytes - 1; }

TemporaryFileRecord::TemporaryFileRecord(const std::string& path) {
  // With 4096 bytes per slot, 4095 characters still fit beside the NUL.
  if (path.empty() || path.size() >= detail::kTemporaryPathBytes) return;
  TemporaryFileSlot* slots = detail::TemporaryFileSlots();
  for (int i = 0; i < detail::kTemporaryFileSlots; ++i) {
    int expected = TemporaryFileSlot::Free;
    if (!slots[i].state.compare_exchange_strong(expected, TemporaryFileSlot::Filling)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    // Stored after the copy, so whoever sees Live finds the whole path.
    slots[i].state.store(TemporaryFileSlot::Live);
    slot_ = i;
    return;
  }
}

TemporaryFileRecord& TemporaryFileRecord::operator=(TemporaryFileRecord&& other) noexcept {
  if (this != &other) {
    // Without this, the slot held so far would stay Live with no record left to free it.
    Forget();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void TemporaryFileRecord::Forget() noexcept {
  if (slot_ < 0) return;
  detail::TemporaryFileSlots()[slot_].state.store(TemporaryFileSlot::Free);
  slot_ = -1;
}

}  // namespace zelvane::platform
