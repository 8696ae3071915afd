#pragma once
// Hampel filter over a sensor's readings in sample order: a reading farther than T scaled
// MADs from the median of the W readings around it is replaced by that median. Windows at the
// ends of a series are moved inwards to keep W readings. Linear in the number of readings.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "processing/LogReadings.h"
#include "processing/ProcessingOptions.h"

namespace zelvane {

// Scales a median absolute deviation to the standard deviation of normal noise.
constexpr double kMadToSigma = 1.4826;

// Replaces the spikes of `series` in place (windows read the series as given, not as
// replaced); the indices replaced, in order. A series shorter than the window is left alone.
std::vector<std::size_t> HampelFilter(std::vector<std::int32_t>& series,
                                      const DespikeSettings& settings);

// Despikes every sensor and component of a log; a reading with a replaced component is
// marked kSpike. The readings marked per sensor.
std::vector<std::size_t> DespikeReadings(LogReadings& readings, const DespikeSettings& settings);

}  // namespace zelvane
