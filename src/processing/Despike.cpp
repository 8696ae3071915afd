#include "processing/Despike.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zelvane {

namespace {

// Readings are whole nanotesla: a scale below one step would call every 1 nT change a spike
// in a quiet stretch.
constexpr double kSmallestScaleNt = 1.0;

// The middle value of a short window: an insertion sort beats a selection at these sizes.
std::int64_t MiddleOf(std::vector<std::int64_t>& values) {
  for (std::size_t i = 1; i < values.size(); ++i) {
    const std::int64_t v = values[i];
    std::size_t j = i;
    for (; j > 0 && values[j - 1] > v; --j) values[j] = values[j - 1];
    values[j] = v;
  }
  return values[values.size() / 2];
}

}  // namespace

std::vector<std::size_t> HampelFilter(std::vector<std::int32_t>& series,
                                      const DespikeSettings& settings) {
  std::vector<std::size_t> replaced;
  const std::size_t n = series.size();
  const std::size_t w = static_cast<std::size_t>(settings.window);
  if (w == 0 || n < w) return replaced;
  const std::size_t half = w / 2;
  const std::vector<std::int64_t> original(series.begin(), series.end());
  std::vector<std::int64_t> window(w), deviations(w);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t first = i < half ? 0 : std::min(i - half, n - w);
    for (std::size_t j = 0; j < w; ++j) window[j] = original[first + j];
    const std::int64_t median = MiddleOf(window);
    const double distance = std::fabs(static_cast<double>(original[i] - median));
    // The scale is never below the smallest one: most readings are decided without it.
    if (!(distance > settings.threshold * kSmallestScaleNt)) continue;
    for (std::size_t j = 0; j < w; ++j) deviations[j] = std::llabs(original[first + j] - median);
    const double scale =
        std::max(kMadToSigma * static_cast<double>(MiddleOf(deviations)), kSmallestScaleNt);
    if (distance > settings.threshold * scale) {
      series[i] = static_cast<std::int32_t>(median);
      replaced.push_back(i);
    }
  }
  return replaced;
}

std::vector<std::size_t> DespikeReadings(LogReadings& readings, const DespikeSettings& settings) {
  std::vector<std::size_t> marked(kSensorCount, 0);
  std::vector<std::int32_t> series;
  for (int k = 0; k < kSensorCount; ++k) {
    const std::vector<int> samples = readings.SeriesSamples(k);
    for (int c = 0; c < readings.Components(); ++c) {
      series.resize(samples.size());
      for (std::size_t j = 0; j < samples.size(); ++j) series[j] = readings.Value(samples[j], k, c);
      for (const std::size_t j : HampelFilter(series, settings)) {
        readings.SetValue(samples[j], k, c, series[j]);
        if (!(readings.State(samples[j], k) & LogReadings::kSpike)) ++marked[k];
        readings.Mark(samples[j], k, LogReadings::kSpike);
      }
    }
  }
  return marked;
}

}  // namespace zelvane
