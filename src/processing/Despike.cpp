#include "processing/Despike.h"

#include <algorithm>
#include <array>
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
  // The window slides one sample at a time (it stands still at the two ends), so it is kept
  // sorted: the reading that leaves is overwritten by the one that enters, which then moves to
  // its place. The series is read as logged throughout; replacements are written at the end.
  std::vector<std::int64_t> window(series.begin(), series.begin() + static_cast<std::ptrdiff_t>(w));
  std::sort(window.begin(), window.end());
  std::vector<std::int64_t> deviations(w);
  std::vector<std::int32_t> medians;
  std::size_t first = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t wanted = i < half ? 0 : std::min(i - half, n - w);
    if (wanted != first) {
      const std::int64_t leaving = series[first];
      const std::int64_t entering = series[first + w];
      first = wanted;
      std::size_t at = static_cast<std::size_t>(
          std::lower_bound(window.begin(), window.end(), leaving) - window.begin());
      window[at] = entering;
      for (; at > 0 && window[at - 1] > entering; --at) std::swap(window[at - 1], window[at]);
      for (; at + 1 < w && window[at + 1] < entering; ++at) std::swap(window[at + 1], window[at]);
    }
    const std::int64_t median = window[w / 2];
    const double distance = std::fabs(static_cast<double>(series[i] - median));
    // The scale is never below the smallest one: most readings are decided without it.
    if (!(distance > settings.threshold * kSmallestScaleNt)) continue;
    for (std::size_t j = 0; j < w; ++j) deviations[j] = std::llabs(window[j] - median);
    const double scale =
        std::max(kMadToSigma * static_cast<double>(MiddleOf(deviations)), kSmallestScaleNt);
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
  // A sensor's components are gathered in one pass over its samples.
  std::array<std::vector<std::int32_t>, 3> series;
  for (int k = 0; k < kSensorCount; ++k) {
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
  return marked;
}

}  // namespace zelvane
