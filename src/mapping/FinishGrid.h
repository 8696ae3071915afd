#pragma once
// Turns the sums of a SurveyGrid into a dense Grid, row 0 north. The mean gridder: the means of
// the cells with readings, the gaps filled and the far cells blanked (GapFill.h). The surface
// gridder: every cell interpolated through the block means of the readings (their mean values
// at their mean places, CellCentroids), blanked beyond the blanking distance from every block
// mean (SurfaceGridder.h); the counts are those of the readings either way.

#include <cstdint>
#include <span>
#include <vector>

#include "mapping/CellCentroids.h"
#include "mapping/CellExtent.h"
#include "mapping/Grid.h"
#include "mapping/SurveyGrid.h"

namespace zelvane {

// The extent is that of the cells holding readings. When it needs more cells than cellBudget:
// - with a cell drawn from the sensor spacing, the cell grows by the smallest integer factor
//   found that fits (the sums of factor x factor cells added exactly) and a note says so:
//   "grid of N cells at C m passes the budget; cell grown to C2 m";
// - with a cell the user set, nothing is drawn: GridTooLarge names the cell count and a cell
//   size that fits.
// No readings give an empty grid and a note, never an error. Ignored readings are noted.
Grid FinishGrid(const SurveyGrid& accumulated, std::uint64_t cellBudget = kGridCellBudget);

// The grids of one placement's tables at once (SurveyGridConsumer::Grids: the same cells
// hold readings in each, with the same counts), each as FinishGrid would make it: the extent,
// the growth and which gaps are filled from where are worked out once for all of them. The
// counts, the same in every grid, are kept in the first grid only (the others' are empty).
// At most SurveyGrid::kMaxJointGrids grids.
// The surface gridder (the tables' settings) interpolates through the block means at
// `centroids` (the cells' centres where null), when a surface interpolator is registered and
// the extent has at least two cells each way; otherwise the mean gridder draws the grids, and a
// note says why. A grid drawn only as a picture (maxSideCells > 0) is interpolated no finer
// than maxSideCells cells along its longer side: the cell grows by the smallest power of two
// that does it (or, past 64, the smallest integer factor), the user's cell included, without a
// note (the picture names its cell).
std::vector<Grid> FinishGrids(std::span<const SurveyGrid> tables,
                              std::uint64_t cellBudget = kGridCellBudget,
                              const CellCentroids* centroids = nullptr,
                              std::int64_t maxSideCells = 0);

}  // namespace zelvane
