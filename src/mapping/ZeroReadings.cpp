#include "mapping/ZeroReadings.h"

namespace zelvane {

ZeroReadings ZeroReadings::Of(const SurveyTable& table, ConverterVariant variant) {
  ZeroReadings zeros;
  const int rows = table.RowCount();
  for (int row = 3; row < rows; ++row) {
    std::uint16_t sensors = 0;
    for (int s = 0; s < kSensorCount; ++s) {
      bool zero = true;
      // Most readings are told apart by their first cell, which is seldom exactly "0".
      for (int c = 0; c < ComponentCount(variant) && zero; ++c)
        zero = table.Cell(ReadingColumn(variant, s, c), row) == "0";
      if (zero) sensors = static_cast<std::uint16_t>(sensors | (1u << s));
    }
    if (sensors == 0) continue;
    zeros.sensors_.resize(static_cast<std::size_t>(rows), 0);
    zeros.sensors_[static_cast<std::size_t>(row)] = sensors;
  }
  return zeros;
}

}  // namespace zelvane
