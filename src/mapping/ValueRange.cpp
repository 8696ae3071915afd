/*
 * Derives the ends of a colour scale from percentiles of the finite values. RobustRangeAndExtremes
 * does the work: FindFiniteOrder calls back with a count, the callback turns both percentiles into
 * four ranks, and the values found at those ranks are interpolated. RobustRange keeps only the
 * range of that result.
 */
#include "mapping/ValueRange.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "mapping/FiniteOrder.h"

namespace zelvane {
namespace {

// Where the p-th percentile lies among n sorted values: between ranks `below` and below + 1,
// `fraction` of the way.
struct PercentilePosition {
  std::size_t below = 0;
  double fraction = 0;
};

// With percent 98 and n = 11 the position is 9.8: rank 9, about 0.8 of the way to rank 10. n must
// be at least 1, since n - 1 is unsigned.
PercentilePosition PositionOf(double percent, std::size_t n) {
  const double position = std::clamp(percent, 0.0, 100.0) / 100 * static_cast<double>(n - 1);
  const auto below = static_cast<std::size_t>(std::floor(position));
  return {below, position - static_cast<double>(below)};
}

}  // namespace

ValueRange RobustRange(std::span<const float> values, double lowPercent, double highPercent) {
  return RobustRangeAndExtremes(values, lowPercent, highPercent).range;
}

RangeAndExtremes RobustRangeAndExtremes(std::span<const float> values, double lowPercent,
                                        double highPercent) {
  const std::array<double, 2> nearFractions = {std::clamp(lowPercent, 0.0, 100.0) / 100,
                                               std::clamp(highPercent, 0.0, 100.0) / 100};
  PercentilePosition low;
  PercentilePosition high;
  const FiniteOrder order = FindFiniteOrder(values, nearFractions, [&](std::size_t n) {
    low = PositionOf(lowPercent, n);
    high = PositionOf(highPercent, n);
    // A fraction of 0 needs no upper neighbour (and at the top rank there is none).
    const auto next = [n](const PercentilePosition& p) {
      return p.fraction == 0 ? p.below : std::min(p.below + 1, n - 1);
    };
    // The order matters: at[0] and at[1] are read below as the low end's neighbours, at[2] and
    // at[3] as the high end's.
    return OrderRanks{low.below, next(low), high.below, next(high)};
  });
  RangeAndExtremes found;
  found.lowest = order.lowest;
  found.highest = order.highest;
  found.anyNaN = order.anyNaN;
  // The range stays the placeholder without data, but the extremes and the NaN flag are already
  // filled in.
  if (order.finite == 0) return found;
  const auto interpolate = [](double lower, double upper, double fraction) {
    return fraction == 0 ? lower : lower + fraction * (upper - lower);
  };
  ValueRange& range = found.range;
  range = {interpolate(order.at[0], order.at[1], low.fraction),
           interpolate(order.at[2], order.at[3], high.fraction), true};
  // A grid of nothing but 5 gets the range 4 to 6.
  if (range.low == range.high) {
    range.low -= 1;
    range.high += 1;
  }
  return found;
}

// A range of -3 to 7 becomes -7 to 7.
ValueRange SymmetricRange(const ValueRange& range) {
  double m = std::max(std::fabs(range.low), std::fabs(range.high));
  if (m == 0) m = 1;
  return {-m, m, range.hasData};
}

}  // namespace zelvane
