#pragma once
// Readings the loader's repair could not mend. The repair copies a missing reading (every cell
// "0") from the next sample as that sample stands, so a gap of two or more samples leaves "0"
// cells behind: such a reading is unrepaired. A repaired reading shares the bytes of the cells
// it was copied from, which tells it from a reading logged with the same values.

#include "survey/ConverterVariant.h"
#include "survey/SurveyTable.h"

namespace zelvane {

// Every reading cell of `sensor` in data row `row` is exactly "0".
bool ReadingUnrepaired(const SurveyTable& table, ConverterVariant variant, int sensor, int row);

// The reading's cells are the very cells of the next sample (of the one before, for the last
// row): the forward copy of the repair put them there.
bool ReadingRepairedByCopy(const SurveyTable& table, ConverterVariant variant, int sensor, int row);

}  // namespace zelvane
