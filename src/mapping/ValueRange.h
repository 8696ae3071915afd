#pragma once
// The range of values a colour scale spans, chosen so that a few spikes do not wash out the
// rest of the map.

#include <limits>
#include <span>

namespace zelvane {

struct ValueRange {
  double low = 0;  // value units (nT or nT/m)
  double high = 1;
  bool hasData = false;  // false: no finite value to go by, the range is the placeholder 0..1
};

// The lowPercent and highPercent percentiles of the finite values (NaN cells are no data),
// each interpolated linearly between the order statistics around position p / 100 * (n - 1).
// Ends that come out equal (a constant grid) are widened by one unit each way so that the
// scale still has a span.
ValueRange RobustRange(std::span<const float> values, double lowPercent = 2,
                       double highPercent = 98);

// The robust range and what a map's colour key needs besides, in the same pass over the
// values.
struct RangeAndExtremes {
  ValueRange range;
  // The lowest and highest values that are not NaN, infinities included, -0 below +0; +inf
  // and -inf when every value is NaN.
  float lowest = std::numeric_limits<float>::infinity();
  float highest = -std::numeric_limits<float>::infinity();
  bool anyNaN = false;
};
RangeAndExtremes RobustRangeAndExtremes(std::span<const float> values, double lowPercent = 2,
                                        double highPercent = 98);

// The range symmetric about zero that holds both ends: -m .. m with m = max(|low|, |high|);
// m = 0 becomes 1. For levelled data, whose zero is the level.
ValueRange SymmetricRange(const ValueRange& range);

}  // namespace zelvane
