/*
 * Turns a sample and a lag into the two neighbouring samples and the fraction between them where
 * its position lies.
 */
#include "processing/LagShift.h"

#include <cmath>

namespace zelvane {

std::optional<LaggedSample> LaggedSampleOf(int sample, double lag, int samples) {
  const double at = static_cast<double>(sample) - lag;
  // The negated comparisons also refuse a NaN lag.
  if (!(at >= 0) || !(at <= static_cast<double>(samples - 1))) return std::nullopt;
  const double before = std::floor(at);
  LaggedSample lagged;
  lagged.before = static_cast<int>(before);
  lagged.fraction = at - before;
  // Sample 10 with lag 2.25 lies at 7.75: before 7, after 8, fraction 0.75.
  lagged.after = lagged.fraction == 0 ? lagged.before : lagged.before + 1;
  return lagged;
}

bool LagLongerThanLog(double lag, int samples) { return !(std::fabs(lag) <= samples - 1); }

}  // namespace zelvane
