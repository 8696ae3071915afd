#pragma once
// Where the keys move the current cell of a grid: the moves alone, as plain numbers, so that
// every key can be checked without a window.

namespace zelvane {

enum class GridKey { Up, Down, Left, Right, PageUp, PageDown, Home, End };

// A cell of the scrolling rows; row -1: no current cell yet.
struct GridCell {
  int row;
  int column;
  bool operator==(const GridCell& other) const = default;
};

// The cell `key` (with Ctrl when `control`) moves the current cell to, in a table of
// `rowCount` rows and `columnCount` columns of which `pageRows` fill the view. Home and End
// go to the first and last column of the row, with Ctrl to the first and last row as well;
// a page moves `pageRows` rows (at least 1). Without a current cell every key goes to the
// first cell. The result lies in the table; the table must have a row and a column.
GridCell CellAfterKey(GridKey key, bool control, GridCell current, int pageRows, int rowCount,
                      int columnCount);

}  // namespace zelvane
