#pragma once
// The grid's place in metres and the cell at a point: shared by drawing and hover.

#include <cstddef>
#include <optional>

#include "mapping/Grid.h"

namespace zelvane {

// An axis-aligned rectangle in metres of the grid's frame (X east or across, Y north or along).
struct MetresRect {
  double westM = 0;
  double southM = 0;
  double eastM = 1;
  double northM = 1;

  double WidthM() const { return eastM - westM; }
  double HeightM() const { return northM - southM; }
  double CentreXM() const { return westM + WidthM() / 2; }
  double CentreYM() const { return southM + HeightM() / 2; }
};

// Column from the west edge, row from the north edge, as in Grid.
struct CellIndex {
  std::size_t column = 0;
  std::size_t row = 0;
  bool operator==(const CellIndex&) const = default;
};

// The rectangle the grid's cells cover; an empty grid gives a 1 m square at its origin.
MetresRect GridExtent(const Grid& grid);

// The cell that holds the point (xM, yM): cells include their west and north edges. nullopt
// outside the grid, for an empty grid and for a NaN coordinate.
std::optional<CellIndex> CellAt(const Grid& grid, double xM, double yM);

}  // namespace zelvane
