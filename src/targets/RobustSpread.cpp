#include "targets/RobustSpread.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zelvane::targets {
namespace {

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

}  // namespace

RobustSpread RobustSpreadOf(std::vector<double>& values) {
  const auto finiteEnd =
      std::partition(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
  const auto n = static_cast<std::size_t>(finiteEnd - values.begin());
  if (n == 0) return {};
  const double median = MedianOf(values, n);
  for (std::size_t i = 0; i < n; ++i) values[i] = std::fabs(values[i] - median);
  return {median, 1.4826 * MedianOf(values, n)};
}

}  // namespace zelvane::targets
