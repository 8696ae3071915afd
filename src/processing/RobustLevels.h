#pragma once
// Levels of a sensor's readings that one stray value cannot move far: the median, or the mean
// after cutting a fraction from each end, besides the standard mean. Also the straight line a
// drifting sensor adds over a pass, fitted robustly and removed.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "positioning/SignalLevels.h"
#include "processing/LogReadings.h"
#include "processing/ProcessingOptions.h"
#include "processing/TravelPasses.h"

namespace zelvane {

// The values of one sensor and component, gathered over one log or a whole survey.
class LevelAccumulator {
 public:
  LevelAccumulator() = default;
  LevelAccumulator(LevelMethod method, double trimmedFraction)
      : method_(method), trimmedFraction_(trimmedFraction) {}

  void Add(std::int32_t value);
  // Room for `more` values to come (robust levels keep every value).
  void Reserve(std::size_t more) {
    if (method_ != LevelMethod::Mean) values_.reserve(values_.size() + more);
  }
  // Samples that count in the mean's divisor without a value of their own (unreadable cells
  // count as data rows of the log).
  void AddUncounted(std::size_t samples) { divisor_ += samples; }

  // The level in nT; nullopt without any sample. A robust level is selected on the first call
  // after the last Add and kept: later calls only read it.
  std::optional<double> Level() const;
  // The level as the arrangements subtract it: rounded half to even (GPS) or truncated toward
  // zero (encoder), as the standard levels are.
  std::int32_t Level(LevelForm form) const;

 private:
  double Selected() const;

  LevelMethod method_ = LevelMethod::Mean;
  double trimmedFraction_ = 0;
  std::int64_t sum_ = 0;
  std::size_t divisor_ = 0;
  mutable std::vector<std::int32_t> values_;  // reordered by the selections
  mutable std::optional<double> level_;       // selected once, for both forms
};

using LevelAccumulators = std::array<std::array<LevelAccumulator, 3>, kSensorCount>;

// Fresh accumulators for every sensor and component.
LevelAccumulators MakeLevelAccumulators(LevelMethod method, double trimmedFraction);

// Adds the series readings of a log, or of its samples in `range`; left-out readings count
// nowhere, unreadable ones only in the divisor of the mean.
void AccumulateLevels(const LogReadings& readings, LevelAccumulators& levels);
void AccumulateLevels(const LogReadings& readings, LevelAccumulators& levels, SampleRange range);

// Selects every level once, so that the two arrangements, which may ask for them at the same
// time from two threads, only read them.
void SettleLevels(const LevelAccumulators& levels);

// The levels of every sensor and component in one form.
SignalLevels LevelsOf(const LevelAccumulators& levels, int components, LevelForm form);

using ComponentSlopes = std::array<std::array<double, 3>, kSensorCount>;

// The drift of a series in nT per sample, fitted so that an anomaly does not tilt it: a line
// through the medians of successive blocks (Theil-Sen), refined by iteratively reweighted least
// squares with Tukey's biweight. `samples` are the sample indices of `values`, rising.
inline constexpr std::size_t kTrendBlocks = 20;
inline constexpr std::size_t kTrendSubsample = 20000;  // readings the starting line reads
inline constexpr double kBiweightCut = 4.685;          // scaled MADs of the residuals
inline constexpr int kTrendIterations = 30;
double RobustSlope(const std::vector<int>& samples, const std::vector<std::int32_t>& values);

// The robust slope (nT per sample) of each sensor and component over the sample index,
// removed from the readings about the series' centre, so that the level stays to its own step.
// Over the whole log, or over the samples in `range` alone. The slopes removed.
ComponentSlopes Detrend(LogReadings& readings);
ComponentSlopes Detrend(LogReadings& readings, SampleRange range);

}  // namespace zelvane
