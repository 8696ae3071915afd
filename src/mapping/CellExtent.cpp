/*
 * Finds the cell growth factor by testing coarsened extents alone, before any grid exists.
 */
#include "mapping/CellExtent.h"

#include <stdexcept>

namespace zelvane {

std::int64_t GrowthFactor(const CellExtent& extent, std::uint64_t cellBudget) {
  // An extent across index 0 both ways keeps 2 x 2 cells at every factor.
  if (cellBudget < 4) throw std::invalid_argument("grid cell budget below 4 cells");
  if (extent.FitsIn(cellBudget)) return 1;
  std::int64_t tooSmall = 1;
  std::int64_t fits = 2;
  while (!extent.Coarsened(fits).FitsIn(cellBudget)) {
    tooSmall = fits;
    fits *= 2;
  }
  // tooSmall never fits, fits always does: from 4 and 8 it tries 6, then 5 or 7.
  while (fits - tooSmall > 1) {
    const std::int64_t middle = tooSmall + (fits - tooSmall) / 2;
    if (extent.Coarsened(middle).FitsIn(cellBudget))
      fits = middle;
    else
      tooSmall = middle;
  }
  return fits;
}

}  // namespace zelvane
