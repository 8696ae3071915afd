#pragma once
#include <array>
#include <cstdint>

#include "survey/ConverterVariant.h"
#include "survey/SurveyTable.h"

namespace zelvane {

// Level of each sensor (first index) and component (second index).
using SignalLevels = std::array<std::array<std::int32_t, 3>, kSensorCount>;

enum class LevelForm { Rounded, Truncated };  // GPS rounds the mean, encoder truncates it

// The mean reading of every sensor and component over all data rows; all zero when
// `enabled` is false. A row's additions for a sensor end at its first unreadable cell.
// Sums are kept in 64 bits so that long logs cannot overflow them.
SignalLevels ComputeSignalLevels(const SurveyTable& table, ConverterVariant variant, bool enabled,
                                 LevelForm form);

// Per sensor and component, the sum of the readings that the levels average, over `rows`
// data rows: formed once, divided in either form.
struct ReadingSums {
  std::array<std::array<std::int64_t, 3>, kSensorCount> sums{};
  int rows = 0;
  int components = 0;
};
ReadingSums SumReadings(const SurveyTable& table, ConverterVariant variant);
SignalLevels LevelsOfSums(const ReadingSums& sums, LevelForm form);

class ReadingColumns;
// The same levels from readings parsed beforehand.
SignalLevels ComputeSignalLevels(const ReadingColumns& readings, bool enabled, LevelForm form);

}  // namespace zelvane
