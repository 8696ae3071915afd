#include "processing/Despike.h"

#include "processing/SensorHalves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace zelvane {

namespace {

// Readings are whole nanotesla: a scale below one step would call every 1 nT change a spike
// in a quiet stretch.
constexpr double kSmallestScaleNt = 1.0;

// The median absolute deviation of a sorted window from its median window[w / 2]: the
// deviations grow outwards on both sides of the median, so the middle one of them is found by
// merging the two sides from the centre, without sorting them.
std::int64_t MedianDeviation(const std::vector<std::int64_t>& window) {
  const std::size_t w = window.size();
  const std::size_t mid = w / 2;
  const std::int64_t median = window[mid];
  std::size_t below = mid, above = mid + 1;  // next candidates: window[below - 1], window[above]
  std::int64_t deviation = 0;                // the median's own
  for (std::size_t taken = 0; taken < mid; ++taken) {
    const bool left = below > 0;
    const bool right = above < w;
    if (left && (!right || median - window[below - 1] <= window[above] - median)) {
      deviation = median - window[--below];
    } else {
      deviation = window[above++] - median;
    }
  }
  return deviation;
}

}  // namespace

std::vector<std::size_t> HampelFilter(std::vector<std::int32_t>& series,
                                      const DespikeSettings& settings) {
  std::vector<std::size_t> replaced;
  const std::size_t n = series.size();
  const std::size_t w = static_cast<std::size_t>(settings.window);
  if (w == 0 || n < w) return replaced;
  const std::size_t half = w / 2;
  // The window slides one sample at a time (it stands still at the two ends), so it is kept
  // sorted: the reading that leaves is overwritten by the one that enters, which then moves to
  // its place. The series is read as logged throughout; replacements are written at the end.
  std::vector<std::int64_t> window(series.begin(), series.begin() + static_cast<std::ptrdiff_t>(w));
  std::sort(window.begin(), window.end());
  std::vector<std::int32_t> medians;
  std::size_t first = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t wanted = i < half ? 0 : std::min(i - half, n - w);
    if (wanted != first) {
      const std::int64_t leaving = series[first];
      const std::int64_t entering = series[first + w];
      first = wanted;
      std::size_t at = 0;
      while (window[at] != leaving) ++at;
      // Shift the readings between the leaving one's place and the entering one's by one.
      for (; at > 0 && window[at - 1] > entering; --at) window[at] = window[at - 1];
      for (; at + 1 < w && window[at + 1] < entering; ++at) window[at] = window[at + 1];
      window[at] = entering;
    }
    const std::int64_t median = window[w / 2];
    const double distance = std::fabs(static_cast<double>(series[i] - median));
    // The scale is never below the smallest one: most readings are decided without it.
    if (!(distance > settings.threshold * kSmallestScaleNt)) continue;
    const double scale =
        std::max(kMadToSigma * static_cast<double>(MedianDeviation(window)), kSmallestScaleNt);
    if (distance > settings.threshold * scale) {
      replaced.push_back(i);
      medians.push_back(static_cast<std::int32_t>(median));
    }
  }
  for (std::size_t j = 0; j < replaced.size(); ++j) series[replaced[j]] = medians[j];
  return replaced;
}

std::vector<std::size_t> DespikeReadings(LogReadings& readings, const DespikeSettings& settings) {
  std::vector<std::size_t> marked(kSensorCount, 0);
  const int components = readings.Components();
  ForEachSensorHalf([&](int firstSensor, int endSensor) {
    // A sensor's components are gathered in one pass over its samples.
    std::array<std::vector<std::int32_t>, 3> series;
    for (int k = firstSensor; k < endSensor; ++k) {
      const std::vector<int> samples = readings.SeriesSamples(k);
      for (int c = 0; c < components; ++c) series[c].resize(samples.size());
      for (std::size_t j = 0; j < samples.size(); ++j)
        for (int c = 0; c < components; ++c) series[c][j] = readings.Value(samples[j], k, c);
      for (int c = 0; c < components; ++c) {
        for (const std::size_t j : HampelFilter(series[c], settings)) {
          readings.SetValue(samples[j], k, c, series[c][j]);
          if (!(readings.State(samples[j], k) & LogReadings::kSpike)) ++marked[k];
          readings.Mark(samples[j], k, LogReadings::kSpike);
        }
      }
    }
  });
  return marked;
}

}  // namespace zelvane
