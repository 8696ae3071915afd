#pragma once
// Large buffers (the log, its cells, the point tables) are filled once from front to back.
// Asking for transparent huge pages on them cuts the page faults of first touching them by a
// factor of 512, which on a large log is a good part of the whole conversion.

#include <cstddef>

namespace zelvane {

// Advises huge pages for the whole 2 MB pages inside [data, data + bytes); small buffers and
// systems that refuse are left alone.
void AdviseHugePages(const void* data, std::size_t bytes) noexcept;

}  // namespace zelvane
