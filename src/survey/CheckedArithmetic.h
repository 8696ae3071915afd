#pragma once
// 32-bit integer arithmetic that reports overflow instead of wrapping or invoking undefined
// behaviour: every sum of counts and readings goes through these.

#include <cstdint>
#include <stdexcept>

namespace zelvane {

// An integer operation that left the 32-bit range.
class OverflowError : public std::runtime_error {
 public:
  OverflowError() : std::runtime_error("Integer overflow") {}
};

std::int32_t CheckedAdd(std::int32_t a, std::int32_t b);
std::int32_t CheckedSub(std::int32_t a, std::int32_t b);

}  // namespace zelvane
