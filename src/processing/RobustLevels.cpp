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
      Extended sxx = 0;
      for (const int i : samples) {
        const Extended dx = i - centre;
        sxx += dx * dx;
      }
      if (sxx == 0) continue;
      const double centreSample = static_cast<double>(centre);
      for (int c = 0; c < components; ++c) {
        std::vector<std::int32_t>& values = series[c];
        Extended mean = 0;
        for (const std::int32_t v : values) mean += v;
        mean /= static_cast<Extended>(n);
        Extended sxy = 0;
        for (std::size_t j = 0; j < n; ++j) sxy += (samples[j] - centre) * (values[j] - mean);
        const Extended slope = sxy / sxx;
        slopes[k][c] = static_cast<double>(slope);
        // The line itself in double: whole nanotesla are all it needs, and it is much faster.
        const double slopeNt = static_cast<double>(slope);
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
