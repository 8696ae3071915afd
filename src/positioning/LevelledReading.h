#pragma once
// The reading of one sensor at one sample, as both arrangements place it: only a complete
// reading is placed, and each of its components has its signal level subtracted.

#include <cstdint>
#include <optional>

#include "positioning/ReadingBlocks.h"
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

// The readings an arrangement places, from the cells or, when the log's readings are parsed
// in shared blocks, from those: the same readings, the same failures at the same cells.
class LevelledReadings {
 public:
  // `blocks` may be null, and is not used when it reads another table; `reader` is this
  // arrangement's number among the blocks' readers.
  LevelledReadings(const SurveyTable& table, ConverterVariant variant, ReadingBlocks* blocks,
                   int reader)
      : table_(table),
        variant_(variant),
        components_(ComponentCount(variant)),
        cursor_(
            blocks && &blocks->Table() == &table && blocks->Variant() == variant ? blocks : nullptr,
            reader) {}

  // The levels of the arrangement: formed once for both arrangements from shared blocks.
  SignalLevels Levels(bool enabled, LevelForm form) const {
    if (!enabled) return SignalLevels{};
    if (cursor_.Blocks()) return cursor_.Blocks()->Levels(form);
    return ComputeSignalLevels(table_, variant_, true, form);
  }

  bool Complete(int sensor, int row) {
    if (const ReadingColumns* parsed = Parsed(row))
      return parsed->FilledComponents(row, sensor) == components_;
    return ReadingComplete(table_, variant_, sensor, row);
  }

  void Read(int sensor, int row, const SignalLevels& levels, std::int32_t* values) {
    const ReadingColumns* parsed = Parsed(row);
    if (!parsed) {
      ReadLevelledValues(table_, variant_, sensor, row, levels, values);
      return;
    }
    const std::int32_t* readings = parsed->Values(row, sensor);
    for (int c = 0; c < components_; ++c) {
      if (__builtin_sub_overflow(readings[c], levels[sensor][c], &values[c])) {
        const int column = ReadingColumn(variant_, sensor, c);
        CheckedSub(readings[c], levels[sensor][c], row, column, table_.Cell(column, row));
      }
    }
  }

 private:
  const ReadingColumns* Parsed(int row) { return cursor_.At(row); }

  const SurveyTable& table_;
  ConverterVariant variant_;
  int components_;
  ReadingCursor cursor_;
};

}  // namespace zelvane
