#pragma once
// Which readings of a log read "0" in every cell: a gap the loading repair could not mend.
// Found once a log, in one sweep of its rows, and asked of by every arrangement's grids.

#include <cstdint>
#include <vector>

#include "survey/ConverterVariant.h"
#include "survey/SurveyTable.h"

namespace zelvane {

class ZeroReadings {
 public:
  ZeroReadings() = default;  // a log without any
  static ZeroReadings Of(const SurveyTable& table, ConverterVariant variant);

  // Whether every cell of the reading of `sensor` in `row` reads "0"; false outside the data
  // rows.
  bool At(int row, int sensor) const {
    return row >= 0 && static_cast<std::size_t>(row) < sensors_.size() &&
           ((sensors_[static_cast<std::size_t>(row)] >> sensor) & 1u) != 0;
  }

 private:
  std::vector<std::uint16_t> sensors_;  // per table row, bit s for sensor s
};

}  // namespace zelvane
