/*
 * Applies the key to a 64-bit copy of the current cell and clamps row and column into the table
 * once at the end, so the cases of the switch need no bounds checks of their own.
 */
#include "shell/window/GridKeys.h"

#include <algorithm>

namespace zelvane {

GridCell CellAfterKey(GridKey key, bool control, GridCell current, int pageRows, int rowCount,
                      int columnCount) {
  if (current.row < 0) return {0, 0};
  // Counted in 64 bits: a page below a row near the top of the int range must not wrap.
  long long row = current.row;
  long long column = current.column;
  const long long page = std::max(pageRows, 1);
  switch (key) {
    case GridKey::Up:
      row -= 1;
      break;
    case GridKey::Down:
      row += 1;
      break;
    case GridKey::Left:
      column -= 1;
      break;
    case GridKey::Right:
      column += 1;
      break;
    case GridKey::PageUp:
      row -= page;
      break;
    case GridKey::PageDown:
      row += page;
      break;
    case GridKey::Home:
      column = 0;
      if (control) row = 0;
      break;
    case GridKey::End:
      column = columnCount - 1;
      if (control) row = rowCount - 1;
      break;
  }
  // The inner max keeps the upper bound from falling below 0. In 10 rows, a page of 4 down from
  // row 8 gives 12, clamped to 9.
  return {static_cast<int>(std::clamp<long long>(row, 0, std::max(rowCount - 1, 0))),
          static_cast<int>(std::clamp<long long>(column, 0, std::max(columnCount - 1, 0)))};
}

}  // namespace zelvane
