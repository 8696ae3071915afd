#include "positioning/SignalLevels.h"

#include <cmath>

#include "survey/Extended.h"
#include "survey/NumberParsing.h"

namespace zelvane {

SignalLevels ComputeSignalLevels(const SurveyTable& table, ConverterVariant variant, bool enabled,
                                 LevelForm form) {
  SignalLevels levels{};
  if (!enabled) return levels;
  const int last = table.RowCount() - 1;
  const int rows = last - 2;  // every data row counts, readable or not
  if (rows <= 0) return levels;
  const int components = ComponentCount(variant);
  // Rows outer, sensors inner: one pass over the table in memory order.
  std::int64_t sums[kSensorCount][3] = {};
  for (int p = 3; p <= last; ++p) {
    for (int k = 0; k < kSensorCount; ++k) {
      for (int c = 0; c < components; ++c) {
        const auto reading = TryParseInteger(table.Cell(ReadingColumn(variant, k, c), p));
        if (!reading) break;  // ends this row's additions for the sensor
        sums[k][c] += *reading;
      }
    }
  }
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

}  // namespace zelvane
