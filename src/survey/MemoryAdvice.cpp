/*
 * Shrinks a byte range to its whole 2 MB pages and passes them to the kernel as a hint, ignoring
 * the answer.
 */
#include "survey/MemoryAdvice.h"

#include <sys/mman.h>

#include <cstdint>

namespace zelvane {

void AdviseHugePages(const void* data, std::size_t bytes) noexcept {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (bytes < 4 * kHugePage) return;
  // Start rounds up: 10 MB from address 3 MB gives 4 to 12.
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace zelvane
