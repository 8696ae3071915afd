#pragma once
// A finished survey grid: dense, regular, square cells in metres, ready to be drawn.
//
// Frame: the frame of the placed readings (a projected CRS or the encoder frame), X east or
// across the profiles, Y north or along them. Row 0 is the NORTH edge (largest Y), column 0
// the WEST edge (smallest X), so the cells map straight onto an image's pixels.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapping/GridOptions.h"

namespace zelvane {

struct Grid {
  double westM = 0;   // X of the west edge of column 0, metres
  double southM = 0;  // Y of the south edge of the last row, metres
  double cellM = 0;   // side of a cell, metres
  std::size_t columns = 0;
  std::size_t rows = 0;
  // Row-major, row 0 north. Mean of the readings in the cell; a cell without readings holds
  // the gap fill, or NaN when it lies beyond the blanking distance.
  std::vector<float> mean;
  // Readings in the cell; 0 for filled and blank cells.
  std::vector<std::uint32_t> count;
  // Which gridder drew the values (the surface gridder may fall back to the mean).
  Gridder gridder = Gridder::Mean;

  std::uint64_t readings = 0;           // readings binned into the cells
  std::uint64_t ignoredNonFinite = 0;   // readings with a NaN or infinite coordinate
  std::uint64_t ignoredOutOfReach = 0;  // readings with |coordinate / cell| beyond 2^52
  // What the user should know: an empty grid, ignored readings, a grown cell.
  std::vector<std::string> notes;

  bool Empty() const { return columns == 0 || rows == 0; }
  std::size_t Index(std::size_t column, std::size_t row) const { return row * columns + column; }
  float MeanAt(std::size_t column, std::size_t row) const { return mean[Index(column, row)]; }
  std::uint32_t CountAt(std::size_t column, std::size_t row) const {
    return count[Index(column, row)];
  }
  double NorthM() const { return southM + static_cast<double>(rows) * cellM; }
  // Centre of a cell in the readings' frame, metres.
  double CentreX(std::size_t column) const {
    return westM + (static_cast<double>(column) + 0.5) * cellM;
  }
  double CentreY(std::size_t row) const {
    return southM + (static_cast<double>(rows - row) - 0.5) * cellM;
  }
};

}  // namespace zelvane
