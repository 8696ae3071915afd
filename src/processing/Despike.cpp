#include "processing/Despike.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "processing/SensorHalves.h"

namespace zelvane {

namespace {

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

double DifferenceNoise(const std::vector<std::int32_t>& series) {
  if (series.size() < 2) return 0;
  // Whole-nT readings make whole-nT differences: the median is read off their histogram,
  // linearly within the bin it falls in (bin d spans d - 1/2 .. d + 1/2, bin 0 only 0 .. 1/2),
  // so that the estimate moves smoothly with the noise instead of in steps of 1.05 nT.
  constexpr std::uint64_t kBins = 4096;
  std::vector<std::size_t> counts;
  std::vector<std::int64_t> large;  // differences beyond the histogram
  for (std::size_t i = 1; i < series.size(); ++i) {
    const std::int64_t d = std::llabs(static_cast<std::int64_t>(series[i]) - series[i - 1]);
    if (static_cast<std::uint64_t>(d) >= kBins) {
      large.push_back(d);
      continue;
    }
    if (counts.size() <= static_cast<std::size_t>(d))
      counts.resize(static_cast<std::size_t>(d) + 1);
    ++counts[static_cast<std::size_t>(d)];
  }
  const double steps = static_cast<double>(series.size() - 1);
  const double half = steps / 2;
  double below = 0;
  for (std::size_t d = 0; d < counts.size(); ++d) {
    const double here = static_cast<double>(counts[d]);
    if (here > 0 && below + here >= half) {
      const double low = d == 0 ? 0.0 : static_cast<double>(d) - 0.5;
      const double width = d == 0 ? 0.5 : 1.0;
      return (low + width * (half - below) / here) * kMadToSigma / std::sqrt(2.0);
    }
    below += here;
  }
  // Most differences are huge: their own median.
  const auto middle =
      large.begin() + static_cast<std::ptrdiff_t>(
                          std::min(large.size() - 1, static_cast<std::size_t>(half - below)));
  std::nth_element(large.begin(), middle, large.end());
  return static_cast<double>(*middle) * kMadToSigma / std::sqrt(2.0);
}

std::vector<std::size_t> HampelFilter(std::vector<std::int32_t>& series,
                                      const DespikeSettings& settings, double noiseNt) {
  std::vector<std::size_t> replaced;
  const std::size_t n = series.size();
  const std::size_t w = static_cast<std::size_t>(settings.window);
  if (w == 0 || n < w) return replaced;
  const std::size_t half = w / 2;
  const double smallest = std::max(noiseNt, kSmallestScaleNt);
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
    if (!(distance > settings.threshold * smallest)) continue;
    const double scale =
        std::max(kMadToSigma * static_cast<double>(MedianDeviation(window)), smallest);
    if (distance > settings.threshold * scale) {
      replaced.push_back(i);
      medians.push_back(static_cast<std::int32_t>(median));
    }
  }
  for (std::size_t j = 0; j < replaced.size(); ++j) series[replaced[j]] = medians[j];
  return replaced;
}

std::vector<std::size_t> DespikeReadings(LogReadings& readings, const DespikeSettings& settings,
                                         DespikeNoise* noiseUsed) {
  std::vector<std::size_t> marked(kSensorCount, 0);
  const int components = readings.Components();
  ForEachSensorHalf([&](int firstSensor, int endSensor) {
    // A sensor's components are gathered in one pass over its samples. Unrepaired readings
    // ("0") are flagged as such and stay out of the series: they are no spikes.
    std::array<std::vector<std::int32_t>, 3> series;
    std::vector<int> samples;
    for (int k = firstSensor; k < endSensor; ++k) {
      samples.clear();
      for (const int i : readings.SeriesSamples(k))
        if (!(readings.State(i, k) & LogReadings::kUnrepaired)) samples.push_back(i);
      for (int c = 0; c < components; ++c) series[c].resize(samples.size());
      for (std::size_t j = 0; j < samples.size(); ++j)
        for (int c = 0; c < components; ++c) series[c][j] = readings.Value(samples[j], k, c);
      for (int c = 0; c < components; ++c) {
        const double noise = DifferenceNoise(series[c]);
        if (noiseUsed) (*noiseUsed)[k][c] = std::max(noise, kSmallestScaleNt);
        for (const std::size_t j : HampelFilter(series[c], settings, noise)) {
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
