#include "mapping/ValueRange.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zelvane {
namespace {

// The p-th percentile of `values` (reordered), linear between neighbouring order statistics.
double Percentile(std::vector<float>& values, double percent) {
  const double position =
      std::clamp(percent, 0.0, 100.0) / 100 * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(position));
  const double fraction = position - static_cast<double>(below);
  const auto nth = values.begin() + static_cast<std::ptrdiff_t>(below);
  std::nth_element(values.begin(), nth, values.end());
  const double lower = *nth;
  if (fraction == 0) return lower;
  const double upper = *std::min_element(nth + 1, values.end());
  return lower + fraction * (upper - lower);
}

}  // namespace

ValueRange RobustRange(std::span<const float> values, double lowPercent, double highPercent) {
  std::vector<float> finite;
  finite.reserve(values.size());
  for (float v : values)
    if (std::isfinite(v)) finite.push_back(v);
  if (finite.empty()) return {};

  ValueRange range{Percentile(finite, lowPercent), Percentile(finite, highPercent), true};
  if (range.low == range.high) {
    range.low -= 1;
    range.high += 1;
  }
  return range;
}

ValueRange SymmetricRange(const ValueRange& range) {
  double m = std::max(std::fabs(range.low), std::fabs(range.high));
  if (m == 0) m = 1;
  return {-m, m, range.hasData};
}

}  // namespace zelvane
