#pragma once
// The reading of one sensor at one sample, as both arrangements place it: only a complete
// reading is placed, and each of its components has its signal level subtracted.

#include <cstdint>

#include "positioning/SignalLevels.h"
#include "survey/CheckedArithmetic.h"
#include "survey/NumberParsing.h"
#include "survey/SurveyTable.h"

namespace zelvane {

// Whether every reading cell of `sensor` in `row` holds at least one character.
inline bool ReadingComplete(const SurveyTable& table, ConverterVariant variant, int sensor,
                            int row) {
  for (int c = 0; c < ComponentCount(variant); ++c)
    if (table.Cell(ReadingColumn(variant, sensor, c), row).empty()) return false;
  return true;
}

// The components of a complete reading, each parsed as a 32-bit integer minus its level, into
// `values`. A cell that is not an integer throws ConversionError and a difference beyond
// 32 bits OverflowError, both located at the cell.
inline void ReadLevelledValues(const SurveyTable& table, ConverterVariant variant, int sensor,
                               int row, const SignalLevels& levels, std::int32_t* values) {
  for (int c = 0; c < ComponentCount(variant); ++c) {
    const int column = ReadingColumn(variant, sensor, c);
    const std::string_view text = table.Cell(column, row);
    const auto reading = TryParseInteger(text);
    if (!reading) throw ConversionError(text, "integer", column, row);
    values[c] = CheckedSub(*reading, levels[sensor][c], row, column, text);
  }
}

}  // namespace zelvane
