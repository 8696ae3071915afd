/*
 * Judges a loaded reading by its cells alone, first for zeros left behind and then for bytes
 * shared with a neighbouring row, and separately tells which samples repeat the position before
 * them.
 */
#include "positioning/LoadedReadingQuality.h"

namespace zelvane {

bool ReadingUnrepaired(const SurveyTable& table, ConverterVariant variant, int sensor, int row) {
  for (int c = 0; c < ComponentCount(variant); ++c)
    if (table.Cell(ReadingColumn(variant, sensor, c), row) != "0") return false;
  return true;
}

bool ReadingRepairedByCopy(const SurveyTable& table, ConverterVariant variant, int sensor,
                           int row) {
  const int last = table.RowCount() - 1;
  const int source = row < last ? row + 1 : row - 1;
  // With a single data row, 3 is the last row and its source would be 2, above the data.
  if (source < 3) return false;
  for (int c = 0; c < ComponentCount(variant); ++c) {
    const int column = ReadingColumn(variant, sensor, c);
    const std::string_view here = table.Cell(column, row);
    const std::string_view there = table.Cell(column, source);
    // Addresses are compared, not texts, so rewriting a cell with an equal text ends the match.
    if (here.empty() || here.data() != there.data() || here.size() != there.size()) return false;
  }
  return true;
}

QualityFlags LoadedReadingQuality(const SurveyTable& table, ConverterVariant variant, int sensor,
                                  int row) {
  // Zeros are tested first, because a "0" reading may also share its bytes with a "0" neighbour.
  if (ReadingUnrepaired(table, variant, sensor, row)) return kReadingUnrepaired;
  return ReadingRepairedByCopy(table, variant, sensor, row) ? kReadingRepaired : 0;
}

std::vector<bool> SamplesWithOwnFix(const SurveyTable& table) {
  const int samples = table.RowCount() > 3 ? table.RowCount() - 3 : 0;
  if (table.OwnFixes().size() == static_cast<std::size_t>(samples)) return table.OwnFixes();
  std::vector<bool> own(static_cast<std::size_t>(samples), true);
  // Latitudes and longitudes must both repeat. Sample 0 has none before it and stays true.
  for (int i = 1; i < samples; ++i)
    if (table.Cell(0, i + 3) == table.Cell(0, i + 2) &&
        table.Cell(1, i + 3) == table.Cell(1, i + 2))
      own[static_cast<std::size_t>(i)] = false;
  return own;
}

}  // namespace zelvane
