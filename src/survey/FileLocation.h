#pragma once
// Where a table cell came from in the log file. The table drops file line 4 (the units line),
// so header rows 0..2 are file lines 1..3 and a data row r is file line r + 2. Tables count
// rows and columns from 0, a surveyor's editor counts lines and fields from 1: a message
// gives both.

#include <string>

namespace zelvane {

// File line (from 1) of table row `row` (from 0).
int FileLineOfRow(int row);

// "line 21, field 5 (table row 19, column 4)"; "line 21 (table row 19)" without a column;
// "" without a row (PlacementFailure::kNowhere).
std::string FileLocation(int row, int column);

}  // namespace zelvane
