#include "targets/RobustSpread.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zelvane::targets {
// The median of values[0, n): nth_element for the upper middle, the largest of the lower half
// for an even count.
double MedianOf(std::vector<double>& values, std::size_t n) {
  const auto begin = values.begin();
  const auto middle = begin + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(begin, middle, begin + static_cast<std::ptrdiff_t>(n));
  const double upper = *middle;
  if (n % 2 == 1) return upper;
  return 0.5 * (upper + *std::max_element(begin, middle));
}

RobustSpread RobustSpreadOf(std::vector<double>& values) {
  const auto finiteEnd =
      std::partition(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
  const auto n = static_cast<std::size_t>(finiteEnd - values.begin());
  if (n == 0) return {};
  const double median = MedianOf(values, n);
  for (std::size_t i = 0; i < n; ++i) values[i] = std::fabs(values[i] - median);
  return {median, 1.4826 * MedianOf(values, n)};
}

RobustSpread ClippedSpreadOf(std::vector<double>& values) {
  const auto end =
      std::partition(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
  std::vector<double> kept(values.begin(), end), scratch;
  RobustSpread spread;
  // Each round sets aside at least one value, and a few rounds reach the floor in practice.
  for (int round = 0; round < 50 && !kept.empty(); ++round) {
    scratch = kept;
    spread = RobustSpreadOf(scratch);
    const double cut = spread.median + 3 * spread.sigma;
    const auto below = std::partition(kept.begin(), kept.end(), [&](double v) { return v <= cut; });
    if (below == kept.end()) break;
    kept.erase(below, kept.end());
  }
  return spread;
}

}  // namespace zelvane::targets
