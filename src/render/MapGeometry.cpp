#include "render/MapGeometry.h"

#include <cmath>

namespace zelvane {

MetresRect GridExtent(const Grid& grid) {
  if (grid.Empty()) return {grid.westM, grid.southM, grid.westM + 1, grid.southM + 1};
  return {grid.westM, grid.southM, grid.westM + static_cast<double>(grid.columns) * grid.cellM,
          grid.NorthM()};
}

std::optional<CellIndex> CellAt(const Grid& grid, double xM, double yM) {
  if (grid.Empty()) return std::nullopt;
  const double column = (xM - grid.westM) / grid.cellM;
  const double row = (grid.NorthM() - yM) / grid.cellM;
  // On the grid, the quotients are not negative and their floor is their truncation, which
  // needs no library call (floor is one on baseline x86-64; the hover index asks for every
  // reading). Written so that NaN fails both tests.
  if (!(column >= 0 && column < static_cast<double>(grid.columns))) return std::nullopt;
  if (!(row >= 0 && row < static_cast<double>(grid.rows))) return std::nullopt;
  return CellIndex{static_cast<std::size_t>(column), static_cast<std::size_t>(row)};
}

}  // namespace zelvane
