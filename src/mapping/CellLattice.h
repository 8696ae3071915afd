#pragma once
// Where the cells of a survey grid lie: cell k covers [EdgeM(k), EdgeM(k + 1)) in X for a
// column and in Y for a row, the same lattice both ways.
//
// A grid binned at a cell is centred on the cell's multiples (its edges half a cell off them).
// The encoder frame puts readings on multiples of the sensor spacing, and the cell from the
// spacing divides it: the readings lie at cells' centres, half a cell from every edge, where
// no rounding of a coordinate and no reader's convention for a point on an edge (GDAL's pixel
// rows run south from the north edge, the grid's rows north from the south edge) can move one
// into the neighbouring cell. A grid coarsened by a factor keeps the edges of the grid it came
// from: its cells gather whole cells of that grid.

#include <cstdint>

namespace zelvane {

struct CellLattice {
  double cellM = 1;  // side of a cell, metres
  double edgeM = 0;  // X (and Y) of the west (south) edge of cell 0

  // Cells of cellM metres centred on its multiples.
  static CellLattice CentredOnMultiples(double cellM) { return {cellM, -cellM / 2}; }

  // The same edges every `factor` cells (factor >= 1).
  CellLattice Coarsened(std::int64_t factor) const {
    return {cellM * static_cast<double>(factor), edgeM};
  }

  // The cell index of a coordinate before the floor: (metres - edge) / cell.
  double Quotient(double metres) const { return (metres - edgeM) / cellM; }
  // West edge of column `index`, or south edge of row `index`.
  double EdgeM(std::int64_t index) const { return edgeM + static_cast<double>(index) * cellM; }
  double CentreM(std::int64_t index) const { return EdgeM(index) + cellM / 2; }

  bool operator==(const CellLattice&) const = default;
};

}  // namespace zelvane
