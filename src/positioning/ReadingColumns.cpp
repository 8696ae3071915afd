/*
 * Turns the reading cells of a range of rows into one flat array of integers, with a count per
 * reading of the components filled from the first on. A short digit loop handles plain cells and
 * hands every other text to the general parser.
 */
#include "positioning/ReadingColumns.h"

#include "survey/NumberParsing.h"

namespace zelvane {

// Nearly every reading cell is a few digits with an optional '-': those are read here, any
// other text by the full rule of integer cells.
std::optional<std::int32_t> ReadingOf(std::string_view text) {
  const std::size_t negative = !text.empty() && text[0] == '-';
  const std::size_t digits = text.size() - negative;
  if (digits == 0 || digits > 9) return TryParseInteger(text);  // 9 digits never overflow
  std::int32_t value = 0;
  for (std::size_t i = negative; i < text.size(); ++i) {
    // A character below '0' wraps round to a huge unsigned value, so the one comparison rejects
    // characters on both sides of the digits.
    const unsigned digit = static_cast<unsigned char>(text[i]) - '0';
    if (digit > 9) return TryParseInteger(text);
    value = value * 10 + static_cast<std::int32_t>(digit);
  }
  return negative ? -value : value;
}

std::optional<ReadingColumns> ReadingColumns::Parse(const SurveyTable& table,
                                                    ConverterVariant variant) {
  return ParseRows(table, variant, 3, table.RowCount() - 1);
}

std::optional<ReadingColumns> ReadingColumns::ParseRows(const SurveyTable& table,
                                                        ConverterVariant variant, int first,
                                                        int last) {
  const int components = zelvane::ComponentCount(variant);
  ReadingColumns columns(components, first, last);
  // A table without data rows gives last = 2 and first = 3, hence empty arrays rather than a
  // failure.
  const std::size_t rows = last >= first ? static_cast<std::size_t>(last - first + 1) : 0;
  columns.values_.assign(rows * kSensorCount * components, 0);
  columns.filled_.assign(rows * kSensorCount, 0);
  std::int32_t* value = columns.values_.data();
  std::uint8_t* filled = columns.filled_.data();
  for (int row = first; row <= last; ++row) {
    // Both pointers advance in row, sensor, component order, the layout that Values and
    // FilledComponents index.
    for (int k = 0; k < kSensorCount; ++k, ++filled, value += components) {
      bool gap = false;
      for (int c = 0; c < components; ++c) {
        const std::string_view text = table.Cell(ReadingColumn(variant, k, c), row);
        if (text.empty()) {
          gap = true;
          continue;
        }
        const auto reading = ReadingOf(text);
        // One bad cell gives up the whole range, even when it follows an empty cell.
        if (!reading) return std::nullopt;
        value[c] = *reading;
        // Cells "5", "", "7" count as 1: the 7 is stored but lies behind the gap.
        if (!gap) ++*filled;
      }
    }
  }
  return columns;
}

}  // namespace zelvane
