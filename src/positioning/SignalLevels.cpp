#include "positioning/SignalLevels.h"

#include <cmath>

#include "positioning/ReadingColumns.h"
#include "survey/Extended.h"
#include "survey/NumberParsing.h"

namespace zelvane {

namespace {

using LevelSums = std::array<std::array<std::int64_t, 3>, kSensorCount>;

SignalLevels LevelsOf(const LevelSums& sums, int rows, int components, LevelForm form) {
  SignalLevels levels{};
  for (int k = 0; k < kSensorCount; ++k) {
    for (int c = 0; c < components; ++c) {
      std::int64_t mean;
      if (form == LevelForm::Rounded) {
        const Extended quotient = static_cast<Extended>(sums[k][c]) / rows;
        mean = static_cast<std::int64_t>(std::nearbyint(quotient));  // halves to even
      } else {
        mean = sums[k][c] / rows;  // truncated toward zero
      }
      levels[k][c] = static_cast<std::int32_t>(mean);
    }
  }
  return levels;
}

}  // namespace

ReadingSums SumReadings(const SurveyTable& table, ConverterVariant variant) {
  ReadingSums result;
  const int last = table.RowCount() - 1;
  result.rows = last - 2;  // every data row counts, readable or not
  result.components = ComponentCount(variant);
  // Rows outer, sensors inner: one pass over the table in memory order.
  for (int p = 3; p <= last; ++p) {
    for (int k = 0; k < kSensorCount; ++k) {
      for (int c = 0; c < result.components; ++c) {
        const auto reading = ReadingOf(table.Cell(ReadingColumn(variant, k, c), p));
        if (!reading) break;  // ends this row's additions for the sensor
        result.sums[k][c] += *reading;
      }
    }
  }
  return result;
}

SignalLevels LevelsOfSums(const ReadingSums& sums, LevelForm form) {
  if (sums.rows <= 0) return SignalLevels{};
  return LevelsOf(sums.sums, sums.rows, sums.components, form);
}

SignalLevels ComputeSignalLevels(const SurveyTable& table, ConverterVariant variant, bool enabled,
                                 LevelForm form) {
  if (!enabled) return SignalLevels{};
  return LevelsOfSums(SumReadings(table, variant), form);
}

SignalLevels ComputeSignalLevels(const ReadingColumns& readings, bool enabled, LevelForm form) {
  if (!enabled) return SignalLevels{};
  const int last = readings.LastRow();
  const int rows = last - 2;
  if (rows <= 0) return SignalLevels{};
  const int components = readings.ComponentCount();
  LevelSums sums = {};
  for (int p = 3; p <= last; ++p) {
    for (int k = 0; k < kSensorCount; ++k) {
      // An empty cell is the only unreadable one here; it ends the row's additions for the
      // sensor as above.
      const int filled = readings.FilledComponents(p, k);
      const std::int32_t* values = readings.Values(p, k);
      for (int c = 0; c < filled; ++c) sums[k][c] += values[c];
    }
  }
  return LevelsOf(sums, rows, components, form);
}

}  // namespace zelvane
