#include "positioning/SignalLevels.h"

#include <cmath>

#include "positioning/ReadingColumns.h"
#include "survey/Extended.h"
#include "survey/NumberParsing.h"

namespace zelvane {

namespace {

using LevelSums = std::int64_t[kSensorCount][3];

SignalLevels LevelsOfSums(const LevelSums& sums, int rows, int components, LevelForm form) {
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

SignalLevels ComputeSignalLevels(const SurveyTable& table, ConverterVariant variant, bool enabled,
                                 LevelForm form) {
  SignalLevels levels{};
  if (!enabled) return levels;
  const int last = table.RowCount() - 1;
  const int rows = last - 2;  // every data row counts, readable or not
  if (rows <= 0) return levels;
  const int components = ComponentCount(variant);
  // Rows outer, sensors inner: one pass over the table in memory order.
  LevelSums sums = {};
  for (int p = 3; p <= last; ++p) {
    for (int k = 0; k < kSensorCount; ++k) {
      for (int c = 0; c < components; ++c) {
        const auto reading = TryParseInteger(table.Cell(ReadingColumn(variant, k, c), p));
        if (!reading) break;  // ends this row's additions for the sensor
        sums[k][c] += *reading;
      }
    }
  }
  return LevelsOfSums(sums, rows, components, form);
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
  return LevelsOfSums(sums, rows, components, form);
}

}  // namespace zelvane
