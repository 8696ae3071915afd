/*
 * Tells how a sensor's reading came out of the loader's repair: one test compares the text of its
 * cells, the other their addresses in memory.
 */
#include "processing/UnrepairedReadings.h"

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
  // Data starts at row 3, so a log whose only data row is 3 has no neighbour: source is 2.
  if (source < 3) return false;
  for (int c = 0; c < ComponentCount(variant); ++c) {
    const int column = ReadingColumn(variant, sensor, c);
    const std::string_view here = table.Cell(column, row);
    const std::string_view there = table.Cell(column, source);
    if (here.empty() || here.data() != there.data() || here.size() != there.size()) return false;
  }
  return true;
}

}  // namespace zelvane
