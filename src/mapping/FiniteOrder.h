#pragma once
// Order statistics of a large span of floats: the values at chosen ranks of the sorted finite
// values (NaNs and infinities left out; -0 sorts just below +0), found bit for bit from
// histograms of 16-bit digits of the floats, without copying or sorting millions of them;
// and in the same pass the extremes and whether there is a NaN.

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <span>

namespace zelvane {

constexpr std::size_t kOrderRanks = 4;
using OrderRanks = std::array<std::size_t, kOrderRanks>;

struct FiniteOrder {
  std::size_t finite = 0;               // how many values are finite
  std::array<float, kOrderRanks> at{};  // the values at the ranks asked for; 0 when finite = 0
  // The lowest and highest values that are not NaN, infinities included, -0 below +0; +inf
  // and -inf when every value is NaN.
  float lowest = std::numeric_limits<float>::infinity();
  float highest = -std::numeric_limits<float>::infinity();
  bool anyNaN = false;
};

// `ranksFor(finite)` is called once the finite values are counted, when there are any, and
// gives the 0-based ranks wanted, each below `finite`. `nearFractions` (0 .. 1 each) say
// roughly where the ranks will lie, as fractions of the way through the sorted finite values:
// the digits a sample of the values shows there are counted in the first pass over the
// values, which then is the only one. A wrong hint costs a second pass, never a wrong value.
FiniteOrder FindFiniteOrder(std::span<const float> values, std::span<const double> nearFractions,
                            const std::function<OrderRanks(std::size_t finite)>& ranksFor);

}  // namespace zelvane
