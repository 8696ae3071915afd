#pragma once
// Hampel filter over a sensor's readings in sample order: a reading farther than T scaled
// MADs from the median of the W readings around it is replaced by that median; the scale never
// falls below the noise of the sensor's whole series. Windows at the
// ends of a series are moved inwards to keep W readings. Linear in the number of readings.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "processing/LogReadings.h"
#include "processing/ProcessingOptions.h"

namespace zelvane {

// Scales a median absolute deviation to the standard deviation of normal noise.
constexpr double kMadToSigma = 1.4826;

// Readings are whole nanotesla: a scale below one step would call every 1 nT change a spike
// in a quiet stretch.
constexpr double kSmallestScaleNt = 1.0;

// The noise of a series of whole-nT readings, robust to spikes and anomalies: the median
// absolute first difference (read between whole nT) * 1.4826 / sqrt(2).
double DifferenceNoise(const std::vector<std::int32_t>& series);

// Replaces the spikes of `series` in place (windows read the series as given, not as
// replaced); the indices replaced, in order. A series shorter than the window is left alone.
// The scale a reading is judged by is the window's scaled MAD, never below `noiseNt` (the
// series' own noise) nor below a whole nT: a window of a few quiet readings alone would call
// ordinary noise a spike.
std::vector<std::size_t> HampelFilter(std::vector<std::int32_t>& series,
                                      const DespikeSettings& settings,
                                      double noiseNt = kSmallestScaleNt);

// The noise scale used per sensor and component, nT.
using DespikeNoise = std::array<std::array<double, 3>, kSensorCount>;

// Despikes every sensor and component of a log, each judged against its own DifferenceNoise;
// a reading with a replaced component is marked kSpike. Unrepaired readings ("0") are left to
// their own flag. The readings marked per sensor; the noise scales used into `noiseUsed`.
std::vector<std::size_t> DespikeReadings(LogReadings& readings, const DespikeSettings& settings,
                                         DespikeNoise* noiseUsed = nullptr);

}  // namespace zelvane
