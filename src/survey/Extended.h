#pragma once
// The precision of the encoder frame: the 80-bit x87 extended format (64-bit mantissa) that
// `long double` is on x86-64. The encoder X and Y are computed and formatted in it.

#include <limits>

namespace zelvane {

using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "the encoder frame needs the 80-bit extended format");

}  // namespace zelvane
