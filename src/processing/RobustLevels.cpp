#include "processing/RobustLevels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "processing/SensorHalves.h"
#include "survey/Extended.h"

namespace zelvane {

void LevelAccumulator::Add(std::int32_t value) {
  level_.reset();
  sum_ += value;
  ++divisor_;
  if (method_ != LevelMethod::Mean) values_.push_back(value);
}

std::optional<double> LevelAccumulator::Level() const {
  if (divisor_ == 0) return std::nullopt;
  if (method_ == LevelMethod::Mean)
    return static_cast<double>(static_cast<Extended>(sum_) / static_cast<Extended>(divisor_));
  const std::size_t n = values_.size();
  if (n == 0) return std::nullopt;
  if (level_) return level_;
  level_ = Selected();
  return level_;
}

double LevelAccumulator::Selected() const {
  const std::size_t n = values_.size();
  auto at = [&](std::size_t i) { return values_.begin() + static_cast<std::ptrdiff_t>(i); };
  // Selections instead of a sort keep it linear.
  auto median = [&]() -> double {
    std::nth_element(values_.begin(), at(n / 2), values_.end());
    const double upper = values_[n / 2];
    if (n % 2 != 0) return upper;
    const double lower = *std::max_element(values_.begin(), at(n / 2));
    return (lower + upper) / 2;
  };
  if (method_ == LevelMethod::Median) return median();
  const std::size_t cut = static_cast<std::size_t>(std::floor(trimmedFraction_ * n));
  if (2 * cut >= n) return median();
  // Values [cut, n - cut) in sorted order are kept: select both ends, then sum between.
  std::nth_element(values_.begin(), at(cut), values_.end());
  std::nth_element(at(cut), at(n - cut - 1), values_.end());
  Extended sum = 0;
  for (std::size_t i = cut; i < n - cut; ++i) sum += values_[i];
  return static_cast<double>(sum / static_cast<Extended>(n - 2 * cut));
}

std::int32_t LevelAccumulator::Level(LevelForm form) const {
  if (divisor_ == 0) return 0;
  if (method_ == LevelMethod::Mean) {
    const std::int64_t divisor = static_cast<std::int64_t>(divisor_);
    if (form == LevelForm::Truncated) return static_cast<std::int32_t>(sum_ / divisor);
    return static_cast<std::int32_t>(
        std::nearbyint(static_cast<Extended>(sum_) / static_cast<Extended>(divisor)));
  }
  const double level = Level().value_or(0);
  return static_cast<std::int32_t>(form == LevelForm::Rounded ? std::nearbyint(level)
                                                              : std::trunc(level));
}

LevelAccumulators MakeLevelAccumulators(LevelMethod method, double trimmedFraction) {
  LevelAccumulators levels;
  for (auto& sensor : levels)
    for (auto& component : sensor) component = LevelAccumulator(method, trimmedFraction);
  return levels;
}

void AccumulateLevels(const LogReadings& readings, LevelAccumulators& levels) {
  AccumulateLevels(readings, levels, SampleRange{0, readings.Samples()});
}

void AccumulateLevels(const LogReadings& readings, LevelAccumulators& levels, SampleRange range) {
  for (auto& sensor : levels)
    for (LevelAccumulator& component : sensor)
      component.Reserve(static_cast<std::size_t>(std::max(0, range.end - range.first)));
  ForEachSensorHalf([&](int firstSensor, int endSensor) {
    for (int k = firstSensor; k < endSensor; ++k) {
      std::size_t unreadable = 0;
      for (int i = range.first; i < range.end; ++i) {
        const std::uint8_t state = readings.State(i, k);
        if (state & LogReadings::kLeftOut) continue;
        if (!(state & LogReadings::kReadable)) {
          ++unreadable;
          continue;
        }
        for (int c = 0; c < readings.Components(); ++c) levels[k][c].Add(readings.Value(i, k, c));
      }
      for (int c = 0; c < readings.Components(); ++c) levels[k][c].AddUncounted(unreadable);
    }
  });
}

void SettleLevels(const LevelAccumulators& levels) {
  ForEachSensorHalf([&](int firstSensor, int endSensor) {
    for (int k = firstSensor; k < endSensor; ++k)
      for (const LevelAccumulator& component : levels[k]) (void)component.Level();
  });
}

SignalLevels LevelsOf(const LevelAccumulators& levels, int components, LevelForm form) {
  SignalLevels result{};
  for (int k = 0; k < kSensorCount; ++k)
    for (int c = 0; c < components; ++c) result[k][c] = levels[k][c].Level(form);
  return result;
}

namespace {

double MedianOf(std::vector<double>& values) {
  const std::size_t n = values.size();
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (n % 2 != 0) return *middle;
  return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

// Theil-Sen: the median of the slopes between every two points of different x.
double MedianSlope(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> pairSlopes;
  for (std::size_t a = 0; a < x.size(); ++a)
    for (std::size_t b = a + 1; b < x.size(); ++b)
      if (x[b] != x[a]) pairSlopes.push_back((y[b] - y[a]) / (x[b] - x[a]));
  return pairSlopes.empty() ? 0 : MedianOf(pairSlopes);
}

}  // namespace

double RobustSlope(const std::vector<int>& samples, const std::vector<std::int32_t>& values) {
  const std::size_t n = samples.size();
  if (n < 2) return 0;
  // A first line through the medians of kTrendBlocks blocks of successive readings: an anomaly
  // covering a quarter of the series moves at most a quarter of the blocks, which the median
  // of their slopes passes over. The medians of a long series are read from every stride-th
  // reading: plenty for a starting line and a scale.
  const std::size_t stride = std::max<std::size_t>(1, n / kTrendSubsample);
  std::vector<double> blockX, blockY;
  const std::size_t blocks = std::min<std::size_t>(kTrendBlocks, n);
  std::vector<double> xs, ys;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t first = b * n / blocks, end = (b + 1) * n / blocks;
    xs.clear();
    ys.clear();
    for (std::size_t j = first; j < end; j += stride) {
      xs.push_back(samples[j]);
      ys.push_back(values[j]);
    }
    blockX.push_back(MedianOf(xs));
    blockY.push_back(MedianOf(ys));
  }
  double slope = MedianSlope(blockX, blockY);
  std::vector<double> residuals;
  for (std::size_t j = 0; j < n; j += stride) residuals.push_back(values[j] - slope * samples[j]);
  double offset = MedianOf(residuals);
  residuals.clear();
  for (std::size_t j = 0; j < n; j += stride)
    residuals.push_back(std::fabs(values[j] - slope * samples[j] - offset));
  // Then iteratively reweighted least squares with Tukey's biweight: readings farther from the
  // line than kBiweightCut scaled MADs of the first line's residuals (never less than a whole
  // nT) weigh nothing, those near it almost fully. The sample index is taken from the middle of
  // the series and the readings from the line there, so that the sums stay small.
  const double cut = kBiweightCut * std::max(1.4826 * MedianOf(residuals), 1.0);
  const double centre = (static_cast<double>(samples.front()) + samples.back()) / 2;
  const double span = static_cast<double>(samples.back()) - samples.front();
  for (int iteration = 0; iteration < kTrendIterations; ++iteration) {
    const double atCentre = offset + slope * centre;
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const double dx = samples[j] - centre;
      const double dy = values[j] - atCentre;
      const double u = (dy - slope * dx) / cut;
      if (!(std::fabs(u) < 1)) continue;
      const double w = (1 - u * u) * (1 - u * u);
      sw += w;
      sx += w * dx;
      sy += w * dy;
      sxx += w * dx * dx;
      sxy += w * dx * dy;
    }
    const double det = sw * sxx - sx * sx;
    if (!(sw > 0) || !(det > 0)) break;
    const double next = (sw * sxy - sx * sy) / det;
    offset = atCentre + (sy - next * sx) / sw - next * centre;
    // Settled once the line moves less than a thousandth of a nT over the series.
    const bool settled = std::fabs(next - slope) * span < 1e-3;
    slope = next;
    if (settled) break;
  }
  return slope;
}

ComponentSlopes Detrend(LogReadings& readings) {
  return Detrend(readings, SampleRange{0, readings.Samples()});
}

ComponentSlopes Detrend(LogReadings& readings, SampleRange range) {
  ComponentSlopes slopes{};
  const int components = readings.Components();
  // Each sensor's components are gathered once into series of their own: the readings of one
  // sample lie together, those of one sensor far apart.
  ForEachSensorHalf([&](int firstSensor, int endSensor) {
    std::array<std::vector<std::int32_t>, 3> series;
    for (int k = firstSensor; k < endSensor; ++k) {
      const std::vector<int> samples = readings.SeriesSamples(k, range.first, range.end);
      const std::size_t n = samples.size();
      if (n < 2) continue;
      for (int c = 0; c < components; ++c) series[c].resize(n);
      for (std::size_t j = 0; j < n; ++j)
        for (int c = 0; c < components; ++c) series[c][j] = readings.Value(samples[j], k, c);
      Extended centre = 0;
      for (const int i : samples) centre += i;
      centre /= static_cast<Extended>(n);
      if (samples.front() == samples.back()) continue;
      const double centreSample = static_cast<double>(centre);
      for (int c = 0; c < components; ++c) {
        std::vector<std::int32_t>& values = series[c];
        const double slopeNt = RobustSlope(samples, values);
        slopes[k][c] = slopeNt;
        // The line itself in double: whole nanotesla are all it needs, and it is much faster.
        for (std::size_t j = 0; j < n; ++j) {
          const double trend = std::nearbyint(slopeNt * (samples[j] - centreSample));
          const double value = values[j] - trend;
          // A value the line would push out of 32 bits keeps its reading.
          if (value >= std::numeric_limits<std::int32_t>::min() &&
              value <= std::numeric_limits<std::int32_t>::max())
            values[j] = static_cast<std::int32_t>(value);
        }
      }
      for (std::size_t j = 0; j < n; ++j)
        for (int c = 0; c < components; ++c) readings.SetValue(samples[j], k, c, series[c][j]);
    }
  });
  return slopes;
}

}  // namespace zelvane
