/*
 * Turns table positions into the line and field numbers that messages show.
 */
#include "survey/FileLocation.h"

#include "survey/ConversionFailure.h"

namespace zelvane {

int FileLineOfRow(int row) { return row < 3 ? row + 1 : row + 2; }

std::string FileLocation(int row, int column) {
  // Without a row, a known column is left out too.
  if (row == PlacementFailure::kNowhere) return {};
  const std::string line = "line " + std::to_string(FileLineOfRow(row));
  const std::string tableRow = "table row " + std::to_string(row);
  if (column == PlacementFailure::kNowhere) return line + " (" + tableRow + ")";
  return line + ", field " + std::to_string(column + 1) + " (" + tableRow + ", column " +
         std::to_string(column) + ")";
}

}  // namespace zelvane
