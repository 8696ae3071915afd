#pragma once
// A lag between the magnetometer and the positions it is placed at: a reading taken at sample
// i belongs to the position of sample i - N, N in samples (signed, fractional). The position
// there lies between the samples floor(i - N) and ceil(i - N), linearly.

#include <cstdint>
#include <optional>

#include "survey/Extended.h"

namespace zelvane {

// Where the position of a lagged reading lies: between samples `before` and `after` (0-based,
// equal when the lag is whole), `fraction` of the way from the one to the other.
struct LaggedSample {
  int before = 0;
  int after = 0;
  double fraction = 0;
};

// The position of sample `sample` of a log of `samples` samples moved by `lag`; nullopt when it
// falls before the first or after the last sample (the reading is left out).
std::optional<LaggedSample> LaggedSampleOf(int sample, double lag, int samples);

// Whether a lag leaves no reading of a log in place.
bool LagLongerThanLog(double lag, int samples);

// A value of the track (a coordinate in degrees) at a lagged sample.
inline double Interpolate(double atBefore, double atAfter, double fraction) {
  return fraction == 0 ? atBefore : atBefore + (atAfter - atBefore) * fraction;
}

// The encoder count at a lagged sample, a real number of counts in extended precision.
inline Extended InterpolateCount(std::int32_t atBefore, std::int32_t atAfter, double fraction) {
  const Extended before = atBefore;
  return fraction == 0 ? before : before + (static_cast<Extended>(atAfter) - before) * fraction;
}

}  // namespace zelvane
