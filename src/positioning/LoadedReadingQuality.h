#pragma once
// What the loader's repair left of a reading, as quality flags. The repair copies a missing
// reading (every cell "0") from the next sample as that sample stands, so a gap of two or more
// samples leaves "0" cells behind: such a reading is unrepaired. A repaired reading shares the
// bytes of the cells it was copied from, which tells it from a reading logged with the same
// values. Both arrangements, plain or processed, flag their readings by these tests.

#include <vector>

#include "positioning/PlacedReading.h"
#include "survey/ConverterVariant.h"
#include "survey/SurveyTable.h"

namespace zelvane {

// Every reading cell of `sensor` in data row `row` is exactly "0".
bool ReadingUnrepaired(const SurveyTable& table, ConverterVariant variant, int sensor, int row);

// The reading's cells are the very cells of the next sample (of the one before, for the last
// row): the forward copy of the repair put them there.
bool ReadingRepairedByCopy(const SurveyTable& table, ConverterVariant variant, int sensor, int row);

// kReadingUnrepaired or kReadingRepaired for the reading of `sensor` in data row `row`, else 0.
QualityFlags LoadedReadingQuality(const SurveyTable& table, ConverterVariant variant, int sensor,
                                  int row);

// Per sample (data row 3 first): false where the sample repeats the coordinate texts of the one
// before, so has no fix of its own (filled on loading, or to be densified). Read before
// DensifyGpsTrack rewrites them.
std::vector<bool> SamplesWithOwnFix(const SurveyTable& table);

}  // namespace zelvane
